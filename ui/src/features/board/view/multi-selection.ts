/** The rules of the board's multi-selection: the selected card plus the rest. */

export interface Selection {
  selected: string | undefined;
  rest: readonly string[];
}

export const NOTHING_SELECTED: Selection = Object.freeze({ selected: undefined, rest: [] });

/** The ids of a column's drawn cards, in drawn order. */
export type ColumnCards = readonly string[];

function in_set(selection: Selection, id: string): boolean {
  return selection.selected === id || selection.rest.includes(id);
}

/** The remaining card nearest to where the removed one stood; the earlier one on a tie. */
function nearest(column: ColumnCards, removed: string, remaining: readonly string[]): string | undefined {
  const at = column.indexOf(removed);
  let best: string | undefined;
  let best_distance = Infinity;
  for (const id of remaining) {
    const distance = Math.abs(column.indexOf(id) - at);
    if (distance < best_distance || (distance === best_distance && column.indexOf(id) < column.indexOf(best!))) {
      best = id;
      best_distance = distance;
    }
  }
  return best;
}

/**
 * Cmd/Ctrl-click: with no selected card, or one in another column, the card alone is selected;
 * else a card outside the set joins it and a card inside leaves it.
 */
export function toggle_card(selection: Selection, clicked: string, column: ColumnCards): Selection {
  const { selected, rest } = selection;
  if (selected === undefined || !column.includes(selected)) return { selected: clicked, rest: [] };
  if (!in_set(selection, clicked)) return { selected, rest: [...rest, clicked] };
  if (clicked !== selected) return { selected, rest: rest.filter((id) => id !== clicked) };
  if (rest.length === 0) return NOTHING_SELECTED;
  const next = nearest(column, clicked, rest)!;
  return { selected: next, rest: rest.filter((id) => id !== next) };
}

/**
 * Shift+Arrow: a range from the anchor (the selected card when it is in the focused card's
 * column, else the focused card) to the card one step from the focused one; the range less the
 * anchor becomes the rest. Answers the new selection and the card now focused.
 */
export function extend_range(selection: Selection, focused: string, column: ColumnCards, step: -1 | 1): { selection: Selection; focused: string } | undefined {
  const at = column.indexOf(focused);
  const to = at + step;
  if (at < 0 || to < 0 || to >= column.length) return undefined;
  const anchor = selection.selected !== undefined && column.includes(selection.selected) ? selection.selected : focused;
  const from = column.indexOf(anchor);
  const [low, high] = from <= to ? [from, to] : [to, from];
  const rest = column.slice(low, high + 1).filter((id) => id !== anchor);
  return { selection: { selected: anchor, rest }, focused: column[to] };
}

/** Cmd/Ctrl+A: the whole column of the selected card (or of the focused one when the selected is not drawn). */
export function select_column(selection: Selection, focused: string, columns: readonly ColumnCards[]): Selection {
  const primary = selection.selected !== undefined && columns.some((column) => column.includes(selection.selected!)) ? selection.selected : focused;
  const column = columns.find((cards) => cards.includes(primary)) ?? [];
  return { selected: primary, rest: column.filter((id) => id !== primary) };
}

/**
 * The cards a move of this card carries: every selected card drawn in its column, in column order,
 * when it belongs to the selection; else the card alone.
 */
export function cards_to_move(selection: Selection, card: string, column: ColumnCards): string[] {
  if (!in_set(selection, card)) return [card];
  return column.filter((id) => in_set(selection, id));
}
