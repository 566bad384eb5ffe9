/** The order of cards: where a placed card goes, how Development is drawn, and the search test. */

import type { Task } from "../../store/board-types";
import type { LiveTaskState } from "./live/live-record";

/**
 * The cards with `card` (already carrying its new column) placed in its column before the card
 * `before`; when that card is not in the column, after the column's last card; in an empty column,
 * at the end of the list.
 */
export function place_task(cards: readonly Task[], card: Task, before: string | null): Task[] {
  const rest = cards.filter((other) => other.id !== card.id);
  const column_indexes = rest.flatMap((other, index) => (other.column === card.column ? [index] : []));
  const before_index = column_indexes.find((index) => rest[index].id === before);
  const at = before_index ?? (column_indexes.length > 0 ? column_indexes[column_indexes.length - 1] + 1 : rest.length);
  return [...rest.slice(0, at), card, ...rest.slice(at)];
}

/** Whether two card lists hold the same ids in the same order: a placement that changes nothing is not saved. */
export function same_order(a: readonly Task[], b: readonly Task[]): boolean {
  return a.length === b.length && a.every((card, index) => card.id === b[index].id);
}

function needs_a_person(record: LiveTaskState | undefined): boolean {
  return record?.sub === "waiting" || record?.sub === "blocked";
}

/**
 * The order Development's cards are drawn in: those whose agent waits or is blocked first, then
 * the rest, each group in board order. The saved order is not changed.
 */
export function development_order(cards: readonly Task[], live: Readonly<Record<string, LiveTaskState>>): Task[] {
  const record = (card: Task) => (Object.hasOwn(live, card.id) ? live[card.id] : undefined);
  return [...cards.filter((card) => needs_a_person(record(card))), ...cards.filter((card) => !needs_a_person(record(card)))];
}

export function card_matches(card: Task, query: string): boolean {
  const wanted = query.trim().toLowerCase();
  if (wanted === "") return true;
  return [card.title, card.body, card.ticket ?? "", card.id].some((text) => text.toLowerCase().includes(wanted));
}
