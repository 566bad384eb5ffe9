import { useMemo } from "react";
import type { Task } from "../../../store/board-types";
import { useController } from "../../../ui/controller";
import type { BoardController } from "../controller/board-controller";
import type { TileSlots } from "../view/CardTile";
import { has_merge_state, recovery_buttons } from "./merge-elements";
import { CleanupFlag, MergeFlags } from "./MergeFlags";
import { MergeRows } from "./MergeRows";
import { MergeStateButton } from "./MergeStateButton";
import { RecoveryButtons } from "./RecoveryButtons";
import { recover, reveal_repo, store_merge_order } from "./recovery";
import { StaleNotes } from "./StaleNotes";

/**
 * The merge elements the card tiles draw in their slots. A tile draws again when its card or
 * its live record changes, and the slots read the live record as it stands then; they change
 * themselves only when the open merge rows or the queue's running flag do.
 */
export function useMergeSlots(b: BoardController): TileSlots {
  const { merge_rows_open, merge_queue_running } = useController(b);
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
      recovery: (card) => {
        const buttons = recovery_buttons(card, live(card), merge_queue_running);
        return buttons.length > 0 ? <RecoveryButtons buttons={buttons} press={(kind) => void recover(b, card, kind)} /> : null;
      },
    } satisfies TileSlots;
  }, [b, merge_rows_open, merge_queue_running]);
}
