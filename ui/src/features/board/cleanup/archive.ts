/** Archiving finished cards out of Done, and bringing one back. */

import type { Task } from "../../../store/board-types";
import { now_iso } from "../board-edits";
import type { BoardAccess } from "../core/board-access";

/** In Done, not archived, its clean-up finished and every push through. */
export function is_archivable(card: Task): boolean {
  return card.column === "done" && !card.archivedAt && !card.doneBlocked && Object.keys(card.pushFailedByRepo ?? {}).length === 0;
}

/** The Done column's "Archive": every archivable card at once, with one time, in one save. */
export async function archive_done_cards(b: BoardAccess): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  const at = now_iso();
  await b.change_board(session.id, (board) =>
    board.tasks.some(is_archivable) ? { ...board, tasks: board.tasks.map((card) => (is_archivable(card) ? { ...card, archivedAt: at } : card)) } : board,
  );
}

/** The card pane's "Archive" on one card. */
export async function archive_card(b: BoardAccess, card_id: string): Promise<void> {
  const session = b.open_session();
  if (session) await b.patch_card_in(session.id, card_id, { archivedAt: now_iso() });
}

/** "Unarchive": the card is drawn in Done again. */
export async function unarchive_card(b: BoardAccess, card_id: string): Promise<void> {
  const session = b.open_session();
  if (session) await b.patch_card_in(session.id, card_id, { archivedAt: undefined });
}
