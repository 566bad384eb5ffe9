/** What a proposal does, in one sentence worded for the person. */

import type { Board } from "../../store/board-types";
import type { Action, CustomColumn } from "../../store/projects";
import { column_label } from "../board";
import { plural } from "../../ui/plural";
import { arg_number, arg_object, arg_text, arg_texts, has_arg, type Proposal } from "./proposal";
import type { JsonObject } from "../../store/json";

/** A card by its title on the board, else by its id. */
export function card_name(board: Board, id: string): string {
  return board.tasks.find((card) => card.id === id)?.title ?? id;
}

const capitalised = (text: string) => text.charAt(0).toUpperCase() + text.slice(1);
const sentence = (clauses: readonly string[]) => (clauses.length === 0 ? "" : `${capitalised(clauses.join(", "))}.`);

const FIELD_WORDS: Record<string, string> = { startsAfter: "what it starts after" };

export function is_project_action(action: Pick<Action, "showIn">): boolean {
  return (action.showIn ?? []).includes("project");
}

/** What a button does, as the end of "Set the X button, which …". */
export function action_does(action: Action): string {
  const project = is_project_action(action);
  const kind = action.kind ?? "merge";
  if (kind === "merge") {
    const head = project && action.from ? `merges ${action.from} into ${action.merge ?? ""}` : `merges the card's branch into ${action.merge ?? ""}`;
    return action.repos && action.repos.length > 0 ? `${head} in ${action.repos.join(", ")}` : head;
  }
  let does: string;
  if (kind === "command") {
    const repo = action.repo ? `${action.repo} ` : "";
    does = project ? `runs ${action.command ?? ""} in the project's own ${repo}worktree` : `runs ${action.command ?? ""} in the card's ${repo}worktree`;
  } else {
    does = project ? "goes to the assistant as a message" : "sends one headless turn to an agent in the card's worktree";
  }
  const params = action.params ?? [];
  return params.length > 0 ? `${does}, asking for ${params.map((param) => param.name).join(", ")} first` : does;
}

function project_clauses(fields: JsonObject): string[] {
  const clauses: string[] = [];
  const name = arg_text(fields, "name");
  if (name) clauses.push(`rename the project to ${name}`);
  const ticket = arg_text(fields, "ticketBranch");
  if (ticket !== undefined) clauses.push(ticket === "" ? "turn ticket branches off" : `fork ticketed cards from ${ticket}`);
  for (const [key, what] of [
    ["assistantInstructions", "assistant"],
    ["taskInstructions", "task"],
  ] as const) {
    const value = arg_text(fields, key);
    if (value !== undefined) clauses.push(`${value === "" ? "remove" : "replace"} this project's ${what} instructions`);
  }
  const allow = arg_texts(fields, "assistantAllow");
  if (allow !== undefined) clauses.push(allow.length === 0 ? "give up every tool but Varnok's own" : `allow its agents ${allow.length} more tool${allow.length === 1 ? "" : "s"}`);
  const review = arg_text(fields, "reviewRuns");
  if (review !== undefined) clauses.push(review === "" ? "run nothing on Review" : `run ${review} on every card that reaches Review`);
  const cap = arg_number(fields, "maxConcurrent");
  if (cap !== undefined) clauses.push(`run ${plural(cap, "agent")} at once on this machine`);
  return clauses;
}

function repo_clauses(args: JsonObject): string[] {
  const repo = arg_text(args, "repo") ?? "";
  const fields = arg_object(args, "fields");
  const clauses: string[] = [];
  const path = arg_text(fields, "path");
  if (path !== undefined) clauses.push(`point ${repo} at ${path}`);
  const branch = arg_text(fields, "defaultBranch");
  if (branch !== undefined) clauses.push(`fork ${repo}'s cards from ${branch}`);
  const setup = arg_text(fields, "setup");
  if (setup !== undefined) clauses.push(setup === "" ? `run nothing in a fresh worktree of ${repo}` : `run ${setup} in every fresh worktree of ${repo}`);
  const position = arg_number(args, "position");
  if (position !== undefined) clauses.push(`put ${repo} at position ${position} of the merge order`);
  return clauses;
}

/** The what sentence of any proposal, for a board and its project's custom columns. */
export function proposal_what(proposal: Proposal, board: Board, columns: readonly CustomColumn[]): string {
  const { args } = proposal;
  const card = () => card_name(board, arg_text(args, "id") ?? "");
  switch (proposal.tool) {
    case "move_task": {
      const ids = arg_texts(args, "tasks") ?? [];
      const column = column_label(arg_text(args, "column") ?? "", columns);
      if (ids.length === 1) return `Move ${card_name(board, ids[0])} to ${column}.`;
      return `Move ${ids.length} tasks to ${column} — ${ids.map((id) => card_name(board, id)).join(", ")}.`;
    }
    case "update_task": {
      const keys = Object.keys(arg_object(args, "fields")).sort();
      return `Edit ${keys.map((key) => FIELD_WORDS[key] ?? key).join(", ")} on ${card()}.`;
    }
    case "reorder_task": {
      const found = board.tasks.find((known) => known.id === arg_text(args, "id"));
      return `Put ${card()} at position ${arg_number(args, "position") ?? ""} of ${column_label(found?.column ?? "backlog", columns)}.`;
    }
    case "delete_task":
      return `Delete ${card()} from Backlog.`;
    case "reset_task":
      return `Reset ${card()} to unstarted, at the top of Backlog.`;
    case "update_project":
      return sentence(project_clauses(arg_object(args, "fields")));
    case "add_repo": {
      const name = arg_text(args, "name");
      const path = arg_text(args, "path") ?? "";
      return name ? `Register ${path} as ${name} on this project.` : `Register ${path} on this project.`;
    }
    case "update_repo":
      return sentence(repo_clauses(args));
    case "remove_repo":
      return `Drop ${arg_text(args, "repo") ?? ""} from this project.`;
    case "set_action": {
      const action = arg_object(args, "action") as unknown as Action;
      return `Set the ${action.name ?? ""} button, which ${action_does(action)}.`;
    }
    case "delete_action":
      return `Remove the ${arg_text(args, "name") ?? ""} button from every card and the project.`;
    default:
      return has_arg(args, "id") ? `${proposal.tool} on ${card()}.` : `${proposal.tool}.`;
  }
}
