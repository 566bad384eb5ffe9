import { useMemo } from "react";
import type { Task } from "../../../store/board-types";
import { useControllerPart } from "../../../ui/controller";
import type { BoardController } from "../controller/board-controller";
import type { LiveTaskState } from "../live/live-record";
import type { TileSlots } from "../view/CardTile";
import { has_merge_state, recovery_buttons } from "./merge-elements";
import { CleanupFlag, MergeFlags } from "./MergeFlags";
import { MergeRows } from "./MergeRows";
import { MergeStateButton } from "./MergeStateButton";
import { RecoveryButtons } from "./RecoveryButtons";
import { recover, reveal_repo, store_merge_order } from "./recovery";
import { StaleNotes } from "./StaleNotes";

/** The recovery buttons of a card, which follow the merge queue's running flag on their own. */
function CardRecovery({ b, card, live }: { b: BoardController; card: Task; live: LiveTaskState }) {
  const { merge_queue_running } = useControllerPart(b, (state) => ({ merge_queue_running: state.merge_queue_running }));
  const buttons = recovery_buttons(card, live, merge_queue_running);
  return buttons.length > 0 ? <RecoveryButtons buttons={buttons} press={(kind) => void recover(b, card, kind)} /> : null;
}

/**
 * The merge elements the card tiles draw in their slots. A tile draws again when its card or
 * its live record changes, and the slots read the live record as it stands then; the slots
 * change themselves only when another card's merge rows open, so a run of the merge queue
 * redraws the recovery buttons alone, not every tile.
 */
export function useMergeSlots(b: BoardController): TileSlots {
  const { merge_rows_open } = useControllerPart(b, (state) => ({ merge_rows_open: state.merge_rows_open }));
  return useMemo(() => {
    const live = (card: Task) => b.live.record(b.open_session()?.id ?? "", card.id);
    return {
      merge_toggle: (card) =>
        has_merge_state(card) ? <MergeStateButton open={merge_rows_open === card.id} toggle={() => b.toggle_merge_rows(card.id)} /> : null,
      merge_flags: (card) =>
        merge_rows_open === card.id && has_merge_state(card) ? (
          <MergeRows
            card={card}
            live={live(card)}
            can_reorder={card.column === "approved"}
            reorder={(dragged, onto) => void store_merge_order(b, card, dragged, onto)}
            reveal={(repo) => void reveal_repo(b, card, repo)}
          />
        ) : (
          <MergeFlags card={card} />
        ),
      cleanup_flag: (card) => <CleanupFlag card={card} />,
      stale_notes: (card) => <StaleNotes card={card} live={live(card)} />,
      // Nothing at all when no button could apply, so the tile draws no row for them.
      recovery: (card) => (recovery_buttons(card, live(card), false).length > 0 ? <CardRecovery b={b} card={card} live={live(card)} /> : null),
    } satisfies TileSlots;
  }, [b, merge_rows_open]);
}
