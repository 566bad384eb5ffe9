/**
 * A proposal's arguments held to the rules its tool applied when it filed them. The log is a
 * file any local process can append to, so a "propose" line proves nothing about its arguments:
 * before a proposal is shown or applied, its arguments are read back into the call the tool
 * took, with the tool's record and the tool's rules, and refused in the tool's own words.
 *
 * The rules that depend only on the arguments and on the project record are here. Those that
 * depend on the cards at the moment (a card gone, already in the column, a position past the
 * end, a card that has run), on the disk (a repository's folder) or that applying answers in its
 * own words (a repo or button that is not there, a repo name taken) are left to applying, as
 * before.
 */

import type { JsonObject } from "../../store/json";
import type { Project } from "../../store/projects";
import { board_columns } from "../board";
import {
  ACTION_ARGS,
  ADD_REPO_ARGS,
  ArgumentsRefused,
  MOVE_ARGS,
  NAME_ARG,
  PROJECT_ARGS,
  read_args,
  REORDER_ARGS,
  REPO_ARG,
  REQUIRED_ID,
  UPDATE_ARGS,
  UPDATE_REPO_ARGS,
  type ArgRecord,
  type ReadArgs,
} from "./args-reader";
import { set_action_rules } from "./action-checks";
import { action_names, check_branch, check_known_repos, check_name_length, joined, refuse, text_of, texts_of, trimmed } from "./argument-rules";
import type { Proposal } from "./proposal";

interface ToolCheck {
  /** The record the tool reads its call with. */
  record: ArgRecord;
  /** The call the filed arguments stand for; throws for a shape the tool never files. */
  call?(filed: JsonObject): JsonObject;
  /** The tool's own rules over the call it read, in the tool's order. */
  rules?(call: ReadArgs, project: Project): void;
}

/** One path component that reads as no option, as a folder's name is: the app names a repo after its folder. */
function check_repo_name(name: string): void {
  if (name === "" || name === "." || name === ".." || name.startsWith("-") || /[/\\\0]/.test(name)) refuse(`not a repo name: ${name}`);
}

/**
 * The filed object's fields laid into the call beside the keys kept outside it; a field that
 * would stand in for one of those keys is a shape no tool files.
 */
function nested_call(filed: JsonObject, outer: ArgRecord, inner: string): JsonObject {
  const read = read_args(filed, outer);
  const fields = read.fields[inner] as JsonObject;
  const { [inner]: _nested, ...kept } = read.fields;
  const clash = outer.fields.map(([key]) => key).find((key) => key !== inner && Object.hasOwn(fields, key));
  if (clash) refuse(`unknown field \`${clash}\` in \`${inner}\``);
  return { ...kept, ...fields };
}

function move_rules(call: ReadArgs, project: Project): void {
  const column = text_of(call, "column")!;
  const columns = board_columns(project.columns ?? [], []);
  if (!columns.includes(column)) refuse(`No column called ${column}. They are: ${joined(columns)}`);
}

function update_task_rules(call: ReadArgs, project: Project): void {
  const base = text_of(call, "base");
  if (base !== undefined) {
    if (trimmed(base) === "") refuse("A base is a branch name. Leave it out to say nothing about where the card lands.");
    check_branch("A base", base);
  }
  if (texts_of(call, "startsAfter")?.includes(text_of(call, "id")!)) refuse("A card cannot start after itself.");
  const repos = texts_of(call, "repos");
  if (repos) check_known_repos(project, repos);
  if (Object.keys(call.fields).length === 1) refuse("Nothing to change. Pass at least one of title, body, repos, branch, base, ticket, startsAfter.");
}

function update_project_rules(call: ReadArgs, project: Project): void {
  const name = text_of(call, "name");
  if (name !== undefined) {
    if (trimmed(name) === "") refuse("A project needs a name. It is what its tab shows.");
    check_name_length("A project's name", trimmed(name));
  }
  const pattern = text_of(call, "ticketBranch");
  if (pattern !== undefined && trimmed(pattern) !== "" && !pattern.includes("{key}")) {
    refuse("A ticket branch pattern has to contain {key}, or every ticket would name the same branch. Pass an empty string to turn ticket branches off.");
  }
  if (Object.hasOwn(call.fields, "assistantAllow") && !Array.isArray(call.fields.assistantAllow)) {
    refuse("assistantAllow is a list of patterns, one per entry, not one string.");
  }
  const runs = text_of(call, "reviewRuns");
  if (runs !== undefined && trimmed(runs) !== "" && !action_names(project).includes(trimmed(runs))) {
    const names = action_names(project);
    refuse(`This project has no action called ${trimmed(runs)}. ${names.length === 0 ? "It has none." : `It has: ${joined(names)}.`}`);
  }
  const cap = call.fields.maxConcurrent as number | undefined;
  if (cap !== undefined && cap < 1) refuse("At least one session, or nothing in Ready would ever start.");
  if (Object.keys(call.fields).length === 0) {
    refuse("Nothing to change. Pass at least one of name, ticketBranch, assistantInstructions, taskInstructions, assistantAllow, reviewRuns, maxConcurrent.");
  }
}

function add_repo_rules(call: ReadArgs): void {
  const name = trimmed(text_of(call, "name") ?? "");
  if (name === "") return;
  check_name_length("A repo's name", name);
  check_repo_name(name);
}

function update_repo_rules(call: ReadArgs): void {
  check_repo_name(text_of(call, "repo")!);
  const branch = text_of(call, "defaultBranch");
  if (branch !== undefined) {
    if (trimmed(branch) === "") refuse("A repo forks its cards from a branch, so it needs one named.");
    check_branch("A default branch", trimmed(branch));
  }
  if (Object.keys(call.fields).length === 1) refuse("Nothing to change. Pass at least one of path, defaultBranch, setup, position.");
}

// How each tool files a call it took: nested in an object beside the keys kept outside it.
const FILED_UPDATE_TASK: ArgRecord = { fields: [["id", "text"], ["fields", "map"]] };
const FILED_FIELDS: ArgRecord = { fields: [["fields", "map"]] };
const FILED_UPDATE_REPO: ArgRecord = { fields: [["repo", "text"], ["fields", "map"], ["position", "optional_integer"]] };
const FILED_SET_ACTION: ArgRecord = { fields: [["action", "map"], ["position", "optional_integer"]] };

const TOOL_CHECKS: Record<string, ToolCheck> = {
  move_task: { record: MOVE_ARGS, rules: move_rules },
  update_task: { record: UPDATE_ARGS, call: (filed) => nested_call(filed, FILED_UPDATE_TASK, "fields"), rules: update_task_rules },
  reorder_task: { record: REORDER_ARGS },
  delete_task: { record: REQUIRED_ID },
  reset_task: { record: REQUIRED_ID },
  update_project: { record: PROJECT_ARGS, call: (filed) => nested_call(filed, FILED_FIELDS, "fields"), rules: update_project_rules },
  add_repo: { record: ADD_REPO_ARGS, rules: add_repo_rules },
  update_repo: { record: UPDATE_REPO_ARGS, call: (filed) => nested_call(filed, FILED_UPDATE_REPO, "fields"), rules: update_repo_rules },
  remove_repo: { record: REPO_ARG },
  set_action: { record: ACTION_ARGS, call: (filed) => nested_call(filed, FILED_SET_ACTION, "action"), rules: set_action_rules },
  delete_action: { record: NAME_ARG },
};

/** Why the proposal's tool would not have filed these arguments for this project, or nothing. */
export function proposal_refusal(proposal: Proposal, project: Project): string | undefined {
  const check = TOOL_CHECKS[proposal.tool];
  if (!Object.hasOwn(TOOL_CHECKS, proposal.tool) || !check) return `The assistant proposed ${proposal.tool}, which Varnok cannot apply.`;
  try {
    const call = read_args(check.call ? check.call(proposal.args) : proposal.args, check.record);
    check.rules?.(call, project);
    return undefined;
  } catch (error) {
    if (error instanceof ArgumentsRefused) return error.message;
    throw error;
  }
}
