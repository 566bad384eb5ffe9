/** The keys on a focused card: what each press asks for, and which card or place it points at. */

import type { Place } from "../moves/move-card";

export interface CardKeyFacts {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export type Direction = "up" | "down" | "left" | "right";

export type CardKeyIntent =
  | { kind: "open" }
  | { kind: "focus"; direction: Direction }
  | { kind: "extend"; step: -1 | 1 }
  | { kind: "reorder"; step: -1 | 1 }
  | { kind: "move"; step: -1 | 1 }
  | { kind: "select_column" };

const ARROWS: Record<string, Direction> = { ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right" };

/** The key table of a focused card; Alt leaves every key alone. */
export function card_key_intent(facts: CardKeyFacts): CardKeyIntent | undefined {
  if (facts.altKey) return undefined;
  const command = facts.metaKey || facts.ctrlKey;
  if (facts.key === "Enter" && !command && !facts.shiftKey) return { kind: "open" };
  if (command && facts.key.toLowerCase() === "a" && !facts.shiftKey) return { kind: "select_column" };
  const direction = ARROWS[facts.key];
  if (!direction) return undefined;
  const vertical = direction === "up" || direction === "down";
  const step = direction === "up" || direction === "left" ? -1 : 1;
  if (command) return vertical ? { kind: "reorder", step } : { kind: "move", step };
  if (facts.shiftKey) return vertical ? { kind: "extend", step } : undefined;
  return { kind: "focus", direction };
}

/** The card an arrow focuses: the one above or below, or the same index (else the last) in the nearest non-empty column that way. */
export function focus_target(columns: readonly (readonly string[])[], card: string, direction: Direction): string | undefined {
  const column = columns.findIndex((cards) => cards.includes(card));
  if (column < 0) return undefined;
  const index = columns[column].indexOf(card);
  if (direction === "up" || direction === "down") return columns[column][index + (direction === "up" ? -1 : 1)];
  const step = direction === "left" ? -1 : 1;
  for (let at = column + step; at >= 0 && at < columns.length; at += step) {
    const cards = columns[at];
    if (cards.length > 0) return cards[Math.min(index, cards.length - 1)];
  }
  return undefined;
}

/**
 * Where Cmd/Ctrl+Arrow Up or Down puts a card in its column: before the card above, or before the
 * card two below (the end of the column past the last one); none at the column's edge.
 */
export function reorder_place(column: readonly string[], card: string, step: -1 | 1): Place | "none" {
  const index = column.indexOf(card);
  if (index < 0) return "none";
  if (step === -1) return index === 0 ? "none" : column[index - 1];
  if (index === column.length - 1) return "none";
  return column[index + 2] ?? null;
}

/** The neighbouring column in board order, or none at the ends. */
export function neighbour_column(order: readonly string[], column: string, step: -1 | 1): string | undefined {
  const index = order.indexOf(column);
  return index < 0 ? undefined : order[index + step];
}

/**
 * A single card sent by keys into Development or Ready from another column while it has no live
 * session starts an agent; that needs the same keys pressed twice.
 */
export function needs_second_press(card_column: string, target: string, has_session: boolean, several: boolean): boolean {
  return !several && (target === "development" || target === "ready") && card_column !== target && !has_session;
}
