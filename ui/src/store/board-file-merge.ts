/**
 * What one writer changed on a board, put onto the board as another writer left it: a
 * three-way merge of the board this window started from (`base`), the board after its change
 * (`ours`) and the file as it is now (`theirs`). Cards are matched by id; a card, and the
 * board around the cards, merge key by key, and objects inside them key by key too. Where both
 * writers changed the same value, each in its own way, this window's value is kept and the
 * clash is named, so that it can be reported.
 */

import type { Board, Task } from "./board-types";
import { hold_as_file, same_held } from "./checked-records";
import { is_object, type JsonObject } from "./json";

/** A value both writers changed: a card's (the card itself when `key` is empty) or the board's. */
export interface BoardClash {
  card?: string;
  key: string;
}

export interface MergedBoard {
  board: Board;
  clashes: BoardClash[];
}

/**
 * Equal as JSON: the same values, whatever the order of keys; a key holding undefined is absent.
 * Records read from a file are equal only when they also hold the same values aside.
 */
export function same_json(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((item, index) => same_json(item, b[index]));
  }
  const left = present_keys(a as JsonObject);
  const right = present_keys(b as JsonObject);
  return left.length === right.length && left.every((key) => same_json((a as JsonObject)[key], (b as JsonObject)[key])) && same_held(a, b);
}

function present_keys(value: JsonObject): string[] {
  return Object.keys(value).filter((key) => value[key] !== undefined);
}

export function merge_boards(base: Board, ours: Board, theirs: Board): MergedBoard {
  if (same_json(theirs, base)) return { board: ours, clashes: [] };
  if (same_json(ours, base)) return { board: theirs, clashes: [] };
  const clashes: BoardClash[] = [];
  const around = merge_object(without_cards(base), without_cards(ours), without_cards(theirs), (key) => clashes.push({ key }));
  const tasks = merge_cards(base.tasks, ours.tasks, theirs.tasks, clashes);
  return { board: { version: ours.version, tasks, ...around } as Board, clashes };
}

function without_cards({ version: _version, tasks: _tasks, ...around }: Board): JsonObject {
  return around;
}

type Clash = (key: string) => void;

function merge_value(base: unknown, ours: unknown, theirs: unknown, key: string, clash: Clash): unknown {
  if (same_json(theirs, base) || same_json(ours, theirs)) return ours;
  if (same_json(ours, base)) return theirs;
  if (is_object(ours) && is_object(theirs) && (base === undefined || is_object(base))) {
    return merge_object(base ?? {}, ours, theirs, (inner) => clash(key === "" ? inner : `${key}.${inner}`));
  }
  clash(key);
  return ours;
}

/**
 * Keys in the order the file has them, then those this window added; absent ones left out. What
 * the file holds aside (values of the wrong type, nested too deep) stays held.
 */
function merge_object(base: JsonObject, ours: JsonObject, theirs: JsonObject, clash: Clash): JsonObject {
  const merged: JsonObject = {};
  const keys = new Set([...Object.keys(theirs), ...Object.keys(ours), ...Object.keys(base)]);
  for (const key of keys) {
    const value = merge_value(base[key], ours[key], theirs[key], key, clash);
    if (value !== undefined) merged[key] = value;
  }
  return hold_as_file(merged, ours, theirs);
}

function merge_cards(base: Task[], ours: Task[], theirs: Task[], clashes: BoardClash[]): Task[] {
  const [base_cards, our_cards, their_cards] = [base, ours, theirs].map((cards) => new Map(cards.map((card) => [card.id, card])));
  const merged = new Map<string, Task>();
  for (const id of new Set([...their_cards.keys(), ...our_cards.keys(), ...base_cards.keys()])) {
    const card = merge_value(base_cards.get(id), our_cards.get(id), their_cards.get(id), "", (key) => clashes.push({ card: id, key }));
    if (card !== undefined) merged.set(id, card as Task);
  }
  return card_order(base, ours, theirs, merged.keys()).map((id) => merged.get(id)!);
}

/**
 * The order of the merged cards: this window's when it moved cards, else the file's; cards
 * only the other order holds go in before the card they precede there, or at the end.
 */
function card_order(base: Task[], ours: Task[], theirs: Task[], kept: Iterable<string>): string[] {
  const ids = (cards: Task[]) => cards.map((card) => card.id);
  const survivors = new Set(kept);
  const moved = moved_cards(ids(base), ids(ours));
  const [first, second] = moved ? [ids(ours), ids(theirs)] : [ids(theirs), ids(ours)];
  const order = first.filter((id) => survivors.has(id));
  second.forEach((id, index) => {
    if (!survivors.has(id) || order.includes(id)) return;
    const next = second.slice(index + 1).find((later) => order.includes(later));
    order.splice(next === undefined ? order.length : order.indexOf(next), 0, id);
  });
  return order;
}

/** Whether the cards both orders hold stand in another order in `after` than in `before`. */
function moved_cards(before: string[], after: string[]): boolean {
  const in_after = new Set(after);
  const in_before = new Set(before);
  const kept_before = before.filter((id) => in_after.has(id));
  const kept_after = after.filter((id) => in_before.has(id));
  return kept_before.some((id, index) => kept_after[index] !== id);
}
