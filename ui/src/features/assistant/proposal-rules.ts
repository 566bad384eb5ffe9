/** Which proposals apply by themselves, how an open one is put to the person, and a refusal's wording. */

import type { Project } from "../../store/projects";
import { arrival_action } from "../board";
import { arg_object, arg_text, has_arg, type Proposal } from "./proposal";

/** Project keys whose change alters what runs or who may do what. */
const GUARDED_PROJECT_KEYS = ["assistantAllow", "reviewRuns", "taskInstructions", "assistantInstructions"];
const GUARDED_REPO_KEYS = ["setup", "path"];

/**
 * A proposal that changes what runs or who may do what: it is always put to the person,
 * even with auto mode on, and a confirmation from outside only puts it up again.
 */
export function changes_what_runs(proposal: Proposal): boolean {
  const { tool, args } = proposal;
  if (tool === "set_action" || tool === "add_repo") return true;
  if (tool === "update_repo") return GUARDED_REPO_KEYS.some((key) => has_arg(arg_object(args, "fields"), key));
  if (tool === "update_project") return GUARDED_PROJECT_KEYS.some((key) => has_arg(arg_object(args, "fields"), key));
  return false;
}

/** Whether auto mode may apply the proposal without asking. */
export function auto_eligible(proposal: Proposal): boolean {
  if (["delete_task", "reset_task", "remove_repo"].includes(proposal.tool)) return false;
  if (proposal.tool === "move_task" && arg_text(proposal.args, "column") === "done") return false;
  return !changes_what_runs(proposal);
}

/**
 * Whether applying the proposal reaches past the board: a merge and its push (Approved), a
 * worktree removed (Done), an action run on a column's arrival, a card deleted or reset, or
 * anything auto mode never covers. A Yes from outside the app's window never applies such a
 * proposal: the log cannot say who wrote its lines, so the person is asked in the window.
 */
export function reaches_past_board(proposal: Proposal, project: Project | undefined): boolean {
  if (!auto_eligible(proposal)) return true;
  if (proposal.tool !== "move_task") return false;
  const column = arg_text(proposal.args, "column") ?? "";
  return column === "approved" || column === "done" || (project !== undefined && arrival_action(project, column) !== undefined);
}

/** The message a refusal sends the assistant. */
export function refusal_message(tool: string, text: string): string {
  const head = `No — I did not allow ${tool}.`;
  return text === "" ? head : `${head} ${text}`;
}

export interface ConfirmWords {
  /** Why the card asks, after "Varnok · ". */
  reason: string;
  note: string;
}

/** The reason and note of an open proposal's confirmation card. */
export function confirm_words(proposal: Proposal, auto: boolean): ConfirmWords {
  if (!auto_eligible(proposal)) {
    const done = proposal.tool === "move_task";
    return { reason: done ? "Done is always asked" : "always asked", note: "auto mode never covers this" };
  }
  const note = auto ? "auto mode is on" : "auto mode is off";
  if (auto) return { reason: "no turn behind this one", note };
  return { reason: proposal.tool === "move_task" ? "not the move you asked for" : "asked every time", note };
}

/** The auto toggle's title. */
export function auto_title(auto: boolean): string {
  return auto
    ? "Auto-apply is on. Done, delete, reset, removing a repo and changes to what runs or who may do what still need approval."
    : "Ask before applying proposals.";
}
