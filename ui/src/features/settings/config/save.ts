/** The record Save hands the main window: the project as it was, with the edited keys set in their order. */

import type { Action, CustomColumn, Project, Repo } from "../../../store/projects";
import { kind_of, shows_everywhere, with_runs } from "./actions";
import type { ConfigDraft } from "./draft";
import type { SheetFacts } from "./sheet-facts";

function trimmed_or_absent(text: string | undefined): string | undefined {
  const trimmed = (text ?? "").trim();
  return trimmed === "" ? undefined : trimmed;
}

/** A key keeps its place when the record has it and is appended when new; an absent value takes it out. */
function set_key(record: Record<string, unknown>, key: string, value: unknown): void {
  if (value === undefined) delete record[key];
  else record[key] = value;
}

function saved_repo({ setup, ...repo }: Repo): Repo {
  const line = trimmed_or_absent(setup);
  return line === undefined ? repo : { ...repo, setup: line };
}

function saved_action(action: Action, places: readonly string[], board: readonly string[]): Action {
  const saved: Record<string, unknown> = { ...action };
  set_key(saved, "name", action.name.trim());
  const kind = kind_of(action);
  if (kind === "merge") {
    set_key(saved, "merge", (action.merge ?? "").trim());
    set_key(saved, "from", trimmed_or_absent(action.from));
  }
  if (kind === "command") set_key(saved, "command", (action.command ?? "").trim());
  if (kind === "prompt") set_key(saved, "prompt", (action.prompt ?? "").trim());
  set_key(saved, "showIn", shows_everywhere(places, board) ? undefined : [...places]);
  return saved as Action;
}

function saved_column(column: CustomColumn, id: string): CustomColumn {
  return with_runs({ ...column, id, name: column.name.trim() }, trimmed_or_absent(column.runs));
}

function non_empty<T>(list: T[]): T[] | undefined {
  return list.length > 0 ? list : undefined;
}

export function saved_project(original: Project, draft: ConfigDraft, facts: SheetFacts): Project {
  const record: Record<string, unknown> = { ...original };
  set_key(record, "name", draft.name.trim());
  set_key(record, "repos", draft.repos.map(saved_repo));
  set_key(record, "ticketBranch", trimmed_or_absent(draft.ticket));
  set_key(record, "assistantInstructions", trimmed_or_absent(draft.assistant_instructions));
  set_key(record, "taskInstructions", trimmed_or_absent(draft.task_instructions));
  const allowed = draft.allow_text.split("\n").map((line) => line.trim());
  set_key(record, "assistantAllow", non_empty(allowed.filter((line) => line !== "")));
  set_key(record, "actions", non_empty(draft.actions.map(({ action }, i) => saved_action(action, facts.places[i], facts.board))));
  set_key(record, "columns", non_empty(draft.columns.map((column, i) => saved_column(column, facts.column_ids[i]))));
  set_key(record, "reviewRuns", trimmed_or_absent(draft.review_runs));
  set_key(record, "env", Object.keys(facts.env.env).length > 0 ? facts.env.env : undefined);
  return record as Project;
}
