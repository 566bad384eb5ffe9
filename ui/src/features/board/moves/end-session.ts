import { kill_session } from "../../../backend/sessions";
import type { Task } from "../../../store/board-types";
import type { BoardAccess } from "../core/board-access";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { gone_patch } from "../live/live-record";

/** Ends the card's agent session and marks its live state gone; a card without one is no error. */
export async function end_card_session(b: BoardAccess & WithLive & WithSettleTimers, project: string, card: Task): Promise<void> {
  b.settle_timers.cancel(card.id);
  b.live.resume_pending.delete(card.id);
  await kill_session(card.id, project);
  b.live.set_live(project, card.id, gone_patch(Date.now()));
  if (card.resumed) await b.patch_card_in(project, card.id, { resumed: undefined });
}
