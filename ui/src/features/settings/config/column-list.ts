/** The Columns tab's rules: ids of new columns, the board they make, removal, drops and arrival runs. */

import { column_id } from "../../../store/names";
import { board_columns, BUILT_IN_COLUMNS } from "../../board";
import { ordered_columns, type ConfigDraft, type DraftColumn } from "./draft";

export type Slot = DraftColumn["after"];

/** Where a dragged column would land: a slot and a position among that slot's columns. */
export interface DropTarget {
  after: Slot;
  at: number;
}

/** Ids no new column may take: the built-in columns' and the project's own row. */
function reserved_ids(): string[] {
  return [...BUILT_IN_COLUMNS.map((column) => column.id), "project"];
}

/**
 * The id of each column: its own, or for a column added in the sheet one made from its trimmed
 * name, free of the reserved ids, every existing id and the ids given to the new columns before it.
 */
export function given_column_ids(columns: readonly DraftColumn[]): string[] {
  const taken = [...reserved_ids(), ...columns.filter((column) => column.id !== "").map((column) => column.id)];
  return columns.map((column) => {
    if (column.id !== "") return column.id;
    const id = column_id(column.name.trim(), taken);
    taken.push(id);
    return id;
  });
}

/** The working columns with their given ids and trimmed names. */
export function named_columns(columns: readonly DraftColumn[]): DraftColumn[] {
  const ids = given_column_ids(columns);
  return columns.map((column, i) => ({ ...column, id: ids[i], name: column.name.trim() }));
}

/** The board's columns from top to bottom as the working copy has them (columns without a name left out). */
export function sheet_board_columns(columns: readonly DraftColumn[]): string[] {
  return board_columns(
    named_columns(columns).filter((column) => column.name !== ""),
    [],
  );
}

/**
 * Keeps written place lists in step with the board: a column id the sheet has not seen before
 * is remembered and switched on in every action whose places are a written list.
 */
export function follow_board_columns(draft: ConfigDraft): ConfigDraft {
  const fresh = sheet_board_columns(draft.columns).filter((id) => !draft.known_columns.includes(id));
  if (fresh.length === 0) return draft;
  return {
    ...draft,
    known_columns: [...draft.known_columns, ...fresh],
    actions: draft.actions.map((entry) => {
      const places = entry.action.showIn;
      if (!Array.isArray(places)) return entry;
      return { ...entry, action: { ...entry.action, showIn: [...places, ...fresh.filter((id) => !places.includes(id))] } };
    }),
  };
}

/** A column's id chip: shown when a column that has an id would not get that id from its name now. */
export function id_chip(column: DraftColumn): string | undefined {
  if (column.id === "") return undefined;
  return column.id === column_id(column.name.trim(), []) ? undefined : column.id;
}

/** The remove button's title and whether it may remove: a column that holds cards stays. */
export function removal(column: DraftColumn, cards_in: Readonly<Record<string, number>>): { title: string; allowed: boolean } {
  const count = column.id === "" ? 0 : (cards_in[column.id] ?? 0);
  if (count === 0) return { title: "Remove this column", allowed: true };
  const name = column.name.trim() || column.id;
  return count === 1
    ? { title: `1 card is in ${name}. Move it out first.`, allowed: false }
    : { title: `${count} cards are in ${name}. Move them out first.`, allowed: false };
}

/** A new column at the end of its slot. */
export function add_column(columns: readonly DraftColumn[], after: Slot): DraftColumn[] {
  return ordered_columns([...columns, { id: "", name: "", after }]);
}

/** The hint beside "Add column…". */
export function add_column_hint(columns: readonly DraftColumn[], after: Slot): string {
  if (!columns.some((column) => column.after === after)) return "your columns go here";
  return after === "review" ? "between Review and Approved" : "between Approved and Done";
}

/** A slot's place in the list, as the page lays it out: its edges and its rows' vertical middles. */
export interface SlotBox {
  top: number;
  bottom: number;
  middles: readonly number[];
}

/** The slot and position a pointer at that height targets. */
export function column_drop_slot(review: SlotBox, approved: SlotBox, y: number): DropTarget {
  const boundary = (review.bottom + approved.top) / 2;
  const after: Slot = y < boundary ? "review" : "approved";
  const middles = (after === "review" ? review : approved).middles;
  const at = middles.findIndex((middle) => middle > y);
  return { after, at: at < 0 ? middles.length : at };
}

/** The list after dropping the column at `from` on a target. */
export function drop_column(columns: readonly DraftColumn[], from: number, target: DropTarget): DraftColumn[] {
  // Counted over the whole list, so a column dragged out of the slot after Review counts there.
  const after_review = columns.filter((column) => column.after !== "approved").length;
  let index = target.at + (target.after === "approved" ? after_review : 0);
  if (from < index) index -= 1;
  const moved = columns.filter((_, i) => i !== from);
  moved.splice(index, 0, { ...columns[from], after: target.after });
  return ordered_columns(moved);
}

/** The arrival-run chooser's options: every named action once, and the current value when no action has it. */
export function run_options(action_names: readonly string[], value: string | undefined): string[] {
  const names = [...new Set(action_names.filter((name) => name.trim() !== ""))];
  return value !== undefined && !action_names.includes(value) ? [...names, value] : names;
}

/** The hint of an arrival run that names no action of the working list. */
export function missing_action_hint(action_names: readonly string[], value: string | undefined): string | undefined {
  if (value === undefined || action_names.includes(value)) return undefined;
  return `This project has no action called “${value}”, so nothing runs. Pick one, or add it back on the Actions tab.`;
}
