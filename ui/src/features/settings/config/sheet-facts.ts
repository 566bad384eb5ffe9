/** What the sheet works out from the working copy on every change: places, problems, the Save gate. */

import { action_problems, effective_places, pill_list, unfinished_sentence } from "./actions";
import { given_column_ids, sheet_board_columns } from "./column-list";
import type { ConfigDraft, ConfigTab } from "./draft";
import { read_env_text, type EnvReading } from "./environment";
import { pattern_state, type PatternState } from "./ticket-pattern";

export interface SheetFacts {
  /** The id each working column has or will be given, in list order. */
  column_ids: string[];
  /** The board's columns from top to bottom. */
  board: string[];
  /** Every place a button can be shown. */
  pills: string[];
  /** Each action's effective places, in list order. */
  places: string[][];
  /** Each action's problems, in list order. */
  action_problems: string[][];
  unfinished: number;
  env: EnvReading;
  pattern: PatternState;
  /** At most one problem per tab. */
  problems: Partial<Record<ConfigTab, string>>;
}

function tab_problems(draft: ConfigDraft, facts: Omit<SheetFacts, "problems">): Partial<Record<ConfigTab, string>> {
  const problems: Partial<Record<ConfigTab, string>> = {};
  if (draft.name.trim() === "") problems.project = "The project needs a name.";
  else if (facts.pattern.kind === "broken") problems.project = "The ticket branch pattern is broken.";
  if (draft.repos.length === 0) problems.repos = "The project needs a repo.";
  if (draft.columns.some((column) => column.name.trim() === "")) problems.columns = "A column is missing its label.";
  if (facts.unfinished > 0) problems.actions = unfinished_sentence(facts.unfinished);
  else if (facts.env.bad !== undefined) problems.actions = "A variable is not NAME=value.";
  return problems;
}

export function sheet_facts(draft: ConfigDraft): SheetFacts {
  const board = sheet_board_columns(draft.columns);
  const pills = pill_list(board, draft.saved_places);
  const places = draft.actions.map(({ action }) => effective_places(action, pills, board));
  const problems_of = draft.actions.map(({ action }, i) => action_problems(action, places[i]));
  const facts = {
    column_ids: given_column_ids(draft.columns),
    board,
    pills,
    places,
    action_problems: problems_of,
    unfinished: problems_of.filter((list) => list.length > 0).length,
    env: read_env_text(draft.env_text),
    pattern: pattern_state(draft.ticket),
  };
  return { ...facts, problems: tab_problems(draft, facts) };
}

/** Save is open exactly when no tab has a problem. */
export function can_save(facts: SheetFacts): boolean {
  return Object.keys(facts.problems).length === 0;
}
