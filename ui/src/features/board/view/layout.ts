/** How the columns share the strip: which collapse, where a drop lands, and the board pane's width. */

import { is_custom_column } from "../columns";
import { BOARD_PANE_MIN, COLLAPSED_COLUMN, CARD_PANE_MIN, DIVIDER_ROOM, OPEN_COLUMN } from "./limits";

/** The order in which full columns give way once the empty ones have: Development goes last. */
const GIVE_WAY = ["done", "custom", "backlog", "ready", "approved", "review", "development"];

function needed_width(order: readonly string[], collapsed: ReadonlySet<string>): number {
  return order.reduce((sum, column) => sum + (collapsed.has(column) ? COLLAPSED_COLUMN : OPEN_COLUMN), 0);
}

/**
 * The columns drawn collapsed in a strip of that width: first the empty ones in board order,
 * then the others in the give-way order, each only while the columns still do not fit.
 * Before the strip has been measured nothing collapses.
 */
export function collapse_columns(order: readonly string[], width: number | undefined, counts: Readonly<Record<string, number>>): Set<string> {
  const collapsed = new Set<string>();
  if (width === undefined) return collapsed;
  const fits = () => needed_width(order, collapsed) <= width;
  for (const column of order) {
    if (fits()) return collapsed;
    if ((counts[column] ?? 0) === 0) collapsed.add(column);
  }
  for (const kind of GIVE_WAY) {
    const columns = kind === "custom" ? order.filter(is_custom_column) : order.filter((column) => column === kind);
    for (const column of columns) {
      if (fits()) return collapsed;
      collapsed.add(column);
    }
  }
  return collapsed;
}

/** A drawn card's vertical middle, in the coordinates of the pointer. */
export interface CardMiddle {
  id: string;
  middle: number;
}

/**
 * Where a drop over a column goes: before the first card (the dragged one left out) whose middle
 * lies below the pointer, else at the end of the column (null).
 */
export function drop_before(cards: readonly CardMiddle[], pointer_y: number, dragged: string | undefined): string | null {
  return cards.find((card) => card.id !== dragged && card.middle > pointer_y)?.id ?? null;
}

/** The smallest board: every column collapsed. */
export function board_minimum(column_count: number): number {
  return column_count * COLLAPSED_COLUMN;
}

/** The narrowest the board pane is drawn or dragged: the board minimum, and never under its own minimum. */
export function board_pane_floor(column_count: number): number {
  return Math.max(board_minimum(column_count), BOARD_PANE_MIN);
}

/**
 * The board pane's bounds in the split row, as styles: at least its floor and at most what
 * leaves the card pane its minimum; where both cannot hold, the card pane keeps its minimum.
 */
export function board_pane_bounds(floor: number): { minWidth: string; maxWidth: string } {
  const most = `calc(100% - ${CARD_PANE_MIN + DIVIDER_ROOM}px)`;
  return { minWidth: `min(${floor}px, ${most})`, maxWidth: most };
}

/**
 * The board pane's width while the divider is dragged: the pointer's distance from the split
 * row's left edge, at least the pane's floor, then at most what leaves the card pane its room.
 */
export function dragged_width(pointer_x: number, row: { left: number; width: number }, floor: number): number {
  return Math.round(Math.min(Math.max(pointer_x - row.left, floor), row.width - CARD_PANE_MIN - DIVIDER_ROOM));
}
