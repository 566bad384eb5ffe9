/** Edits of the working copy that reach beyond one action: arrival runs follow names, copies, removals, moves. */

import type { Action } from "../../../store/projects";
import { blank_action, copy_action_name, rename_action_refs, with_runs } from "./actions";
import { move_entry, type ConfigDraft, type DraftAction } from "./draft";

/** Replaces the action at that index. */
export function set_action(draft: ConfigDraft, at: number, change: (entry: DraftAction) => DraftAction): ConfigDraft {
  return { ...draft, actions: draft.actions.map((entry, i) => (i === at ? change(entry) : entry)) };
}

/** Appends an action and answers its key, so the caller can open it. */
function append(draft: ConfigDraft, entry: Omit<DraftAction, "key">, at = draft.actions.length): { draft: ConfigDraft; key: number } {
  const key = draft.next_key;
  const actions = [...draft.actions];
  actions.splice(at, 0, { ...entry, key });
  return { draft: { ...draft, actions, next_key: key + 1 }, key };
}

/** "Add action…": a merge action with no name and no branch. */
export function add_action(draft: ConfigDraft): { draft: ConfigDraft; key: number } {
  return append(draft, { action: blank_action("merge", "", undefined), shelf: {} });
}

/** A deep copy right after the original, named as a copy, remembering where it came from. */
export function copy_action(draft: ConfigDraft, at: number): { draft: ConfigDraft; key: number } {
  const source = draft.actions[at];
  const names = draft.actions.map(({ action }) => action.name);
  const action: Action = { ...structuredClone(source.action), name: copy_action_name(source.action.name, names) };
  const copied_from = source.action.name.trim() || undefined;
  return append(draft, { action, shelf: structuredClone(source.shelf), ...(copied_from ? { copied_from } : {}) }, at + 1);
}

/** Takes the action out, and every arrival run that names it. */
export function remove_action(draft: ConfigDraft, at: number): ConfigDraft {
  const { name } = draft.actions[at].action;
  return {
    ...draft,
    actions: draft.actions.filter((_, i) => i !== at),
    columns: draft.columns.map((column) => (column.runs === name ? with_runs(column, undefined) : column)),
    review_runs: draft.review_runs === name ? undefined : draft.review_runs,
  };
}

/** The name as typed; the arrival runs that named the old one follow it. */
export function rename_action(draft: ConfigDraft, at: number, name: string): ConfigDraft {
  const old = draft.actions[at].action.name;
  const refs = rename_action_refs(old, name, draft.columns, draft.review_runs);
  const renamed = set_action(draft, at, (entry) => ({ ...entry, action: { ...entry.action, name } }));
  return { ...renamed, columns: refs.columns, review_runs: refs.review_runs };
}

export function move_action(draft: ConfigDraft, from: number, to: number): ConfigDraft {
  return { ...draft, actions: move_entry(draft.actions, from, to) };
}

/**
 * An arrival run chosen for Review (`column` undefined) or for the custom column at that index,
 * whose id is given: every action of that name with a written place list shows there from now on.
 */
export function choose_run(draft: ConfigDraft, column: { at: number; id: string } | undefined, name: string | undefined): ConfigDraft {
  const place = column?.id ?? "review";
  const chosen =
    column === undefined
      ? { ...draft, review_runs: name }
      : { ...draft, columns: draft.columns.map((each, i) => (i === column.at ? with_runs(each, name) : each)) };
  if (name === undefined) return chosen;
  return {
    ...chosen,
    actions: chosen.actions.map((entry) => {
      const places = entry.action.showIn;
      if (entry.action.name !== name || !Array.isArray(places) || places.includes(place)) return entry;
      return { ...entry, action: { ...entry.action, showIn: [...places, place] } };
    }),
  };
}
