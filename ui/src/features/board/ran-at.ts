/** Boards saved before cards recorded their first run get `ranAt` filled in when the project opens. */

import type { Board, Task } from "../../store/board-types";

function ran_before_the_field(card: Task, has_log: boolean): boolean {
  return !card.ranAt && (Boolean(card.started) || (Boolean(card.branch) && has_log));
}

/** The board with `ranAt` set on every card that ran before the field existed, and whether any changed. */
export function fill_ran_at(board: Board, cards_with_log: ReadonlySet<string>): { board: Board; changed: boolean } {
  let changed = false;
  const tasks = board.tasks.map((card) => {
    if (!ran_before_the_field(card, cards_with_log.has(card.id))) return card;
    changed = true;
    return { ...card, ranAt: card.lastActedAt || card.createdAt };
  });
  return changed ? { board: { ...board, tasks }, changed } : { board, changed };
}
