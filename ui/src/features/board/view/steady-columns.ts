import type { Task } from "../../../store/board-types";

/**
 * The cards per column, each column's list kept from `before` while it holds the same cards (the
 * same objects, in the same order): a column whose list stays is not drawn again.
 */
export function steady_columns(before: ReadonlyMap<string, Task[]> | undefined, now: Map<string, Task[]>): Map<string, Task[]> {
  if (!before) return now;
  for (const [column, cards] of now) {
    const kept = before.get(column);
    if (kept && kept.length === cards.length && kept.every((card, index) => card === cards[index])) now.set(column, kept);
  }
  return now;
}
