import { same_json } from "./board-file-merge";
import type { Board } from "./board-types";

/**
 * `next` with the objects of `shown` wherever they hold the same: `shown` itself when the whole
 * board does, else each card that does. A view that compares by identity then draws again only
 * the cards that changed.
 */
export function kept_cards(shown: Board, next: Board): Board {
  if (same_json(shown, next)) return shown;
  const before = new Map(shown.tasks.map((card) => [card.id, card]));
  const tasks = next.tasks.map((card) => {
    const old = before.get(card.id);
    return old !== undefined && same_json(old, card) ? old : card;
  });
  return { ...next, tasks };
}
