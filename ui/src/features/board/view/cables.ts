/**
 * The cables between a selected card and the cards it waits for or that wait for it: which
 * links exist, and the curve each one takes across the columns strip.
 */

import type { Task } from "../../../store/board-types";
import { dependents_of, prerequisites_of, unfinished_waits } from "../waits";

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** Where things are drawn, in the strip's coordinates. */
export interface CableLayout {
  /** The drawn cards. */
  cards: ReadonlyMap<string, Rect>;
  /** Each drawn column's box and the box of its card list. */
  columns: ReadonlyMap<string, { column: Rect; list: Rect }>;
  /** The strip's full height. */
  height: number;
}

export interface CableLink {
  blocker: Task;
  waiter: Task;
  /** The waiter still waits for the blocker. */
  pending: boolean;
}

export interface Cable {
  key: string;
  pending: boolean;
  path: string;
}

// Ends sit this far inside a card's corner, or a column's side.
const INSET = 9;
// Ends stay this far inside a column's list.
const CLAMP = 3;
// A list no taller than this is empty; the column clamps instead.
const FLAT_LIST = 8;

/** The selected card with everything it waits for and everything that waits for it. */
export function cable_union(selected: string | undefined, cards: readonly Task[]): Set<string> {
  if (selected === undefined) return new Set();
  return new Set([...dependents_of(selected, cards), ...prerequisites_of(selected, cards)]);
}

/** A link from each blocker to each waiter, both in the union. */
export function cable_links(union: ReadonlySet<string>, cards: readonly Task[]): CableLink[] {
  const by_id = new Map(cards.map((card) => [card.id, card]));
  const links: CableLink[] = [];
  for (const waiter of cards) {
    if (!union.has(waiter.id)) continue;
    const unfinished = new Set(unfinished_waits(waiter, cards).map((card) => card.id));
    for (const id of waiter.startsAfter ?? []) {
      const blocker = by_id.get(id);
      if (blocker && union.has(id)) links.push({ blocker, waiter, pending: unfinished.has(id) });
    }
  }
  return links;
}

interface Point {
  x: number;
  y: number;
}

function clamp_height(y: number, box: { column: Rect; list: Rect }): number {
  const area = box.list.bottom - box.list.top > FLAT_LIST ? box.list : box.column;
  return Math.min(Math.max(y, area.top + CLAMP), area.bottom - CLAMP);
}

/** The column's side that faces the other end, at the other end's height. */
function stand_in(box: { column: Rect; list: Rect }, other: Point): Point {
  const middle = (box.column.left + box.column.right) / 2;
  const x = other.x >= middle ? box.column.right - INSET : box.column.left + INSET;
  return { x, y: clamp_height(other.y, box) };
}

const round = (value: number) => Math.round(value * 10) / 10;

/** The curve of one link, or none when neither card is drawn or an end has no place. */
export function cable_path(link: CableLink, layout: CableLayout): string | undefined {
  const blocker_rect = layout.cards.get(link.blocker.id);
  const waiter_rect = layout.cards.get(link.waiter.id);
  if (!blocker_rect && !waiter_rect) return undefined;
  const blocker_box = layout.columns.get(link.blocker.column);
  const waiter_box = layout.columns.get(link.waiter.column);
  let from: Point | undefined = blocker_rect && { x: blocker_rect.right - INSET, y: blocker_rect.bottom - INSET };
  let to: Point | undefined = waiter_rect && { x: waiter_rect.left + INSET, y: waiter_rect.top + INSET };
  if (!from) from = blocker_box && to && stand_in(blocker_box, to);
  if (!to) to = waiter_box && from && stand_in(waiter_box, from);
  if (!from || !to || !blocker_box || !waiter_box) return undefined;
  from = { x: from.x, y: clamp_height(from.y, blocker_box) };
  to = { x: to.x, y: clamp_height(to.y, waiter_box) };
  const dx = to.x - from.x;
  const distance = Math.hypot(dx, to.y - from.y);
  const room_below = layout.height - Math.max(from.y, to.y);
  const sag = Math.min(12 + 0.22 * distance, 90, Math.max(room_below - CLAMP, 18));
  const points = [from.x, from.y, from.x + dx / 3, from.y + sag, from.x + (2 * dx) / 3, to.y + sag, to.x, to.y].map(round);
  return `M${points[0]} ${points[1]} C${points[2]} ${points[3]} ${points[4]} ${points[5]} ${points[6]} ${points[7]}`;
}

/** Every cable that can be drawn, keyed by its two cards. */
export function lay_cables(links: readonly CableLink[], layout: CableLayout): Cable[] {
  return links.flatMap((link) => {
    const path = cable_path(link, layout);
    return path === undefined ? [] : [{ key: `${link.blocker.id}>${link.waiter.id}`, pending: link.pending, path }];
  });
}

/** Whether two drawings are the same, so the overlay stores a new one only when something changed. */
export function same_cables(a: readonly Cable[], b: readonly Cable[]): boolean {
  return a.length === b.length && a.every((cable, i) => cable.key === b[i].key && cable.path === b[i].path && cable.pending === b[i].pending);
}
