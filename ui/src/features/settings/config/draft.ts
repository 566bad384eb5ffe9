/**
 * The configuration sheet's working copy of a project: taken once when the sheet opens,
 * edited in place of the record, and written whole only by Save.
 */

import type { Action, CustomColumn, Project, Repo } from "../../../store/projects";
import { board_columns } from "../../board";

export type ConfigTab = "project" | "repos" | "columns" | "actions" | "agent";

export const CONFIG_TABS: readonly { key: ConfigTab; label: string }[] = [
  { key: "project", label: "Project" },
  { key: "repos", label: "Repos" },
  { key: "columns", label: "Columns" },
  { key: "actions", label: "Actions" },
  { key: "agent", label: "Agent" },
];

export type ActionKind = "merge" | "command" | "prompt";

/** The last version of an action in each kind it had while the sheet is open; never saved. */
export type ActionShelf = Partial<Record<ActionKind, Action>>;

/** One action of the working list, with what only the sheet keeps of it. */
export interface DraftAction {
  /** Tells rows apart while they move; not saved. */
  key: number;
  action: Action;
  shelf: ActionShelf;
  /** The trimmed name of the action a copy was made from. */
  copied_from?: string;
}

/** A custom column of the working list; a column added in the sheet has an empty id until Save. */
export type DraftColumn = CustomColumn;

export interface ConfigDraft {
  name: string;
  ticket: string;
  repos: Repo[];
  /** The columns after Review first, then those after Approved, each group in its order. */
  columns: DraftColumn[];
  review_runs: string | undefined;
  actions: DraftAction[];
  next_key: number;
  /** The column ids the written place lists have been kept in step with. */
  known_columns: string[];
  /** Places the stored actions name, which stay offered even when no column has them now. */
  saved_places: string[];
  env_text: string;
  assistant_instructions: string;
  task_instructions: string;
  allow_text: string;
}

/** The columns after Review first, then those after Approved, each group keeping its order. */
export function ordered_columns(columns: readonly DraftColumn[]): DraftColumn[] {
  return [...columns.filter((column) => column.after !== "approved"), ...columns.filter((column) => column.after === "approved")];
}

function copy<T>(value: T): T {
  return structuredClone(value);
}

export function open_draft(project: Project): ConfigDraft {
  const actions = (project.actions ?? []).map((action, key) => ({ key, action: copy(action), shelf: {} }));
  return {
    name: project.name,
    ticket: project.ticketBranch ?? "",
    repos: copy(project.repos),
    columns: ordered_columns(copy(project.columns ?? [])),
    review_runs: project.reviewRuns,
    actions,
    next_key: actions.length,
    known_columns: board_columns(project.columns ?? [], []),
    saved_places: [...new Set((project.actions ?? []).flatMap((action) => action.showIn ?? []))],
    env_text: Object.entries(project.env ?? {})
      .map(([name, value]) => `${name}=${value}`)
      .join("\n"),
    assistant_instructions: project.assistantInstructions ?? "",
    task_instructions: project.taskInstructions ?? "",
    allow_text: (project.assistantAllow ?? []).join("\n"),
  };
}

/** Moves one entry of a list to another index; the others close up. */
export function move_entry<T>(list: readonly T[], from: number, to: number): T[] {
  const moved = [...list];
  const [entry] = moved.splice(from, 1);
  moved.splice(to, 0, entry);
  return moved;
}
