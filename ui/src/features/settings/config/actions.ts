/** The Actions tab's rules: kinds and their shelves, copies, renames, places, problems and texts. */

import { slug } from "../../../store/names";
import type { Action, ActionParam, CustomColumn } from "../../../store/projects";
import { plural } from "../../../ui/plural";
import { column_label, is_safe_branch_name } from "../../board";
import type { ActionKind, ActionShelf } from "./draft";

/** The place of the project's own row in a `showIn` list. */
export const PROJECT_ROW = "project";

export function kind_of(action: Action): ActionKind {
  return action.kind ?? "merge";
}

/** The text each kind runs: the branch merged into, the command line, the prompt. */
const KIND_TEXT = { merge: "merge", command: "command", prompt: "prompt" } as const satisfies Record<ActionKind, keyof Action>;

function kind_text(action: Action): string {
  return String(action[KIND_TEXT[kind_of(action)]] ?? "");
}

export function blank_action(kind: ActionKind, name: string, showIn: string[] | undefined): Action {
  return { kind, name, ...(showIn ? { showIn } : {}), [KIND_TEXT[kind]]: "" };
}

/**
 * Another kind for the action: the version it had in that kind while the sheet is open, or a
 * blank one, either with the current name and places; the current version goes on the shelf.
 */
export function switch_action_kind(action: Action, kind: ActionKind, shelf: ActionShelf): { action: Action; shelf: ActionShelf } {
  const current = kind_of(action);
  if (kind === current) return { action, shelf };
  const next_shelf = { ...shelf, [current]: action };
  const shelved = shelf[kind];
  const { showIn, name } = action;
  if (!shelved) return { action: blank_action(kind, name, showIn), shelf: next_shelf };
  const { showIn: _old, ...rest } = shelved;
  return { action: { ...rest, name, ...(showIn ? { showIn } : {}) }, shelf: next_shelf };
}

/** The name of a copy: "<name> copy", then "<name> copy 2", … the first no action has; a nameless one stays nameless. */
export function copy_action_name(name: string, names: readonly string[]): string {
  const trimmed = name.trim();
  if (trimmed === "") return "";
  if (!names.includes(`${trimmed} copy`)) return `${trimmed} copy`;
  for (let n = 2; ; n++) {
    if (!names.includes(`${trimmed} copy ${n}`)) return `${trimmed} copy ${n}`;
  }
}

/** Arrival runs follow an action's name as it is typed; an erased name drops them. */
export function rename_action_refs(
  old_name: string,
  new_name: string,
  columns: readonly CustomColumn[],
  review_runs: string | undefined,
): { columns: CustomColumn[]; review_runs: string | undefined } {
  if (old_name === "") return { columns: [...columns], review_runs };
  const follow = (runs: string | undefined) => (runs === old_name ? (new_name === "" ? undefined : new_name) : runs);
  return {
    columns: columns.map((column) => (column.runs === old_name ? with_runs(column, follow(column.runs)) : column)),
    review_runs: follow(review_runs),
  };
}

/** A column with that arrival run, or without one. */
export function with_runs(column: CustomColumn, runs: string | undefined): CustomColumn {
  const { runs: _old, ...rest } = column;
  return runs === undefined ? rest : { ...rest, runs };
}

/**
 * Where a button can be shown: the project's row, the board's columns, then what stored actions
 * name that no column has now.
 */
export function pill_list(board: readonly string[], saved_places: readonly string[]): string[] {
  return [...new Set([PROJECT_ROW, ...board, ...saved_places])];
}

/** The places an action is shown: its written list, or every column when unset, in pill order. */
export function effective_places(action: Action, pills: readonly string[], board: readonly string[]): string[] {
  const listed = action.showIn ?? board;
  return pills.filter((pill) => listed.includes(pill));
}

/** The places hold exactly every column of the board and not the project's row. */
export function shows_everywhere(places: readonly string[], board: readonly string[]): boolean {
  return places.length === board.length && board.every((column) => places.includes(column));
}

/** The places with one switched: taken out, or appended at the end. */
export function toggle_place(places: readonly string[], place: string): string[] {
  return places.includes(place) ? places.filter((known) => known !== place) : [...places, place];
}

export function place_label(place: string, columns: readonly CustomColumn[]): string {
  return place === PROJECT_ROW ? "Project" : column_label(place, columns);
}

/** The closed row's summary of where the button shows. */
export function where_shown(places: readonly string[], board: readonly string[], columns: readonly CustomColumn[]): string {
  if (places.length === 0) return "nowhere";
  if (shows_everywhere(places, board)) return "all columns";
  return places.map((place) => place_label(place, columns)).join(" · ");
}

const NAME_CHARACTER = /[A-Za-z0-9_]/;

/** A parameter's name starts with a letter or "_" and holds letters, digits and "_". */
export function is_param_name(name: string): boolean {
  return /^[A-Za-z_][A-Za-z0-9_]*$/.test(name);
}

function escaped(name: string): string {
  return name.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

/** The text reads the name: "$", an optional "{", the name, then the end or a character no name holds. */
export function reads_param(text: string, name: string): boolean {
  return new RegExp(`\\$\\{?${escaped(name)}(?![A-Za-z0-9_])`).test(text);
}

/** A piece of a command line: a reference to a parameter, or the text between them. */
export interface LinePiece {
  text: string;
  reference: boolean;
}

/** The line cut into references ("${name}" or "$name" before a non-name character) and the text around them. */
export function reference_pieces(line: string, names: readonly string[]): LinePiece[] {
  const known = new Set(names.filter(is_param_name));
  const pieces: LinePiece[] = [];
  let plain = "";
  let i = 0;
  while (i < line.length) {
    const reference = reference_at(line, i, known);
    if (reference === undefined) {
      plain += line[i++];
      continue;
    }
    if (plain) pieces.push({ text: plain, reference: false });
    plain = "";
    pieces.push({ text: reference, reference: true });
    i += reference.length;
  }
  if (plain) pieces.push({ text: plain, reference: false });
  return pieces;
}

function reference_at(line: string, at: number, known: ReadonlySet<string>): string | undefined {
  if (line[at] !== "$") return undefined;
  const braced = /^\$\{([A-Za-z_][A-Za-z0-9_]*)\}/.exec(line.slice(at));
  if (braced && known.has(braced[1])) return braced[0];
  const bare = /^\$([A-Za-z_][A-Za-z0-9_]*)/.exec(line.slice(at));
  if (bare && known.has(bare[1]) && !NAME_CHARACTER.test(line[at + bare[0].length] ?? "")) return bare[0];
  return undefined;
}

const EMPTY_TEXT: Record<ActionKind, string> = {
  merge: "No branch to merge into. Name one, or delete the action.",
  command: "No line to run. Write one, or delete the action.",
  prompt: "No prompt to send. Write one, or delete the action.",
};
const BAD_PARAM = "Parameter names must start with a letter or underscore. Use only letters, numbers, and underscores.";

function twice_named(params: readonly ActionParam[]): string | undefined {
  const seen = new Set<string>();
  for (const { name } of params) {
    if (!is_param_name(name)) continue;
    if (seen.has(name)) return name;
    seen.add(name);
  }
  return undefined;
}

const named_twice_text = (name: string) => `“${name}” is named twice. Two rows under one name are one parameter.`;

/** Branch names git would refuse, which a merge would hand it. */
function refused_branches(action: Action): string[] {
  const typed = [action.merge, action.from].map((name) => (name ?? "").trim()).filter((name) => name !== "");
  return typed.filter((name) => !is_safe_branch_name(name)).map((name) => `${name} is not a branch name git accepts.`);
}

/** What keeps an action unfinished, in the order shown; none when it can be saved. */
export function action_problems(action: Action, places: readonly string[]): string[] {
  const kind = kind_of(action);
  const problems: string[] = [];
  if (action.name.trim() === "") problems.push("No label. Name it, or delete the action.");
  if (kind_text(action).trim() === "") problems.push(EMPTY_TEXT[kind]);
  if (kind === "merge") {
    if (places.includes(PROJECT_ROW) && (action.from ?? "").trim() === "") {
      problems.push("This action appears on the project row, which has no card branch. Name the source branch.");
    }
    problems.push(...refused_branches(action));
    return problems;
  }
  const params = action.params ?? [];
  if (params.some((param) => !is_param_name(param.name))) problems.push(BAD_PARAM);
  const twice = twice_named(params);
  if (twice !== undefined) problems.push(named_twice_text(twice));
  return problems;
}

/** The hints under an action's parameters, each when it applies. */
export function param_hints(action: Action): string[] {
  const params = action.params ?? [];
  const hints: string[] = [];
  if (params.some((param) => !param.default)) {
    hints.push("A parameter with no default stops a column's arrival from running this. Somebody has to press the button and type it.");
  }
  if (params.some((param) => !is_param_name(param.name))) {
    hints.push("A parameter's name is what the text reads it by, so it starts with a letter or an underscore and holds letters, digits and underscores.");
  }
  const twice = twice_named(params);
  if (twice !== undefined) hints.push(named_twice_text(twice));
  const text = kind_text(action);
  const unread = [...new Set(params.map((param) => param.name).filter((name) => is_param_name(name) && !reads_param(text, name)))];
  if (unread.length > 0) {
    const what = kind_of(action) === "command" ? "The line" : "The prompt";
    hints.push(`${what} never reads ${unread.join(", ")}. Write \${${unread[0]}} where the value goes.`);
  }
  return hints;
}

/** What the action does, in a sentence or two. */
export function action_description(action: Action, places: readonly string[]): string {
  const kind = kind_of(action);
  if (kind === "merge") {
    const into = (action.merge ?? "").trim() || "the branch you name";
    const base = `Merges the card's branch into ${into} without approving the card, changing its base branch, or moving it.`;
    if (!places.includes(PROJECT_ROW)) return base;
    return `${base} On the project's row it merges ${(action.from ?? "").trim() || "a branch you name"}.`;
  }
  const names = (action.params ?? []).map((param) => param.name).filter((name) => name !== "");
  const asks = names.length > 0 ? ` Pressing it asks for ${names.join(", ")} first.` : "";
  if (kind === "prompt") return `One headless turn in the worktree. It can leave review comments on the card, unsent, beside the ones you wrote.${asks}`;
  const repo = action.repo ? `${action.repo} ` : "";
  return `Runs in the card's ${repo}worktree, in a window of its own, with a port no other card holds.${asks}`;
}

/** The line under a copy made in this sheet. */
export function copied_from_line(action: Action, copied_from: string, places: readonly string[]): string {
  if (kind_of(action) !== "merge") return `copied from ${copied_from} · starts with no run history`;
  const folder = places.some((place) => place !== PROJECT_ROW) ? "_actions" : "_project";
  return `copied from ${copied_from} · new worktree work/${folder}/${slug(action.name) || "action"}/`;
}

/** The footer's and the tab's sentence while actions are unfinished. */
export function unfinished_sentence(count: number): string {
  return count === 1 ? "1 action is unfinished." : `${plural(count, "action")} are unfinished.`;
}
