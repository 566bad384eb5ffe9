/** The tooltips of action buttons and the run labels of the params form. */

import type { Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { summarize_runs, time_ago } from "../board";
import { action_agent, action_kind, command_repo, runs_in_project_worktree } from "./action-model";
import type { RunBranch } from "./branch-facts";
import type { RepoRecords } from "./run-records";

/**
 * What a turn may do, said on every prompt button. Both agents edit files without asking and can
 * open command windows through Varnok; a Codex turn also runs commands in its sandbox, while
 * Claude Code runs only the tools the project allows.
 */
export const TURN_POWERS = {
  claude: "The turn edits files without asking, and can open command windows through Varnok.",
  codex: "The turn edits files and runs commands without asking, and can open command windows through Varnok.",
} as const;

/** The card head's button text on hover. `run_branch` is the first repo's run branch of a borrowing card. */
export function describe_card_action(action: Action, card: Task, project: Project, run_branch: RunBranch | undefined, borrows: boolean): string {
  switch (action_kind(action)) {
    case "merge":
      return `Merge into ${action.merge ?? ""}.`;
    case "command":
      return `Run ${action.command ?? ""} in this card's ${command_repo(action, card.repos) ?? ""} worktree.`;
    case "prompt":
      return describe_prompt(action, card, project, run_branch, borrows);
  }
}

function describe_prompt(action: Action, card: Task, project: Project, run_branch: RunBranch | undefined, borrows: boolean): string {
  const lines: string[] = [];
  const first = card.repos[0] ?? "";
  const own = runs_in_project_worktree(action);
  const branch = run_branch?.branch ?? card.branch ?? "";
  if (own) lines.push("Send a prompt about this card to an agent in the project's worktree.");
  else if (borrows) lines.push(`Check ${branch} back out in ${first} and send a prompt to an agent there.`);
  else lines.push(`Send a prompt to an agent in this card's ${first} worktree.`);
  if (!own && run_branch?.landed) lines.push(`${branch} is the branch this card landed on, checked out detached.`);
  if (!own && borrows) lines.push("The directory goes when the turn ends.");
  if (!own && card.started) lines.push("The card's agent may be writing there too.");
  lines.push(TURN_POWERS[action_agent(action)]);
  const allowed = Array.isArray(project.assistantAllow) ? project.assistantAllow : [];
  if (allowed.length > 0) lines.push(`It can also call ${allowed.join(", ")}.`);
  return lines.join("\n");
}

/** The project row's button text on hover, with how its last run went. */
export function describe_project_action(action: Action, project: Project, records: RepoRecords | undefined, now: number): string {
  let text: string;
  switch (action_kind(action)) {
    case "merge":
      text = `Merge ${action.from ?? ""} into ${action.merge ?? ""}`;
      break;
    case "command":
      text = `Run ${action.command ?? ""} in the project's worktree of ${command_repo(action, project.repos.map((repo) => repo.name)) ?? "the first repo"}`;
      break;
    case "prompt":
      text = "Ask the project assistant";
      break;
  }
  if (!records || Object.keys(records).length === 0) return text;
  const summary = summarize_runs(records);
  text += ` · last run ${time_ago(now - summary.at)}`;
  if (summary.abandoned) text += " · abandoned, the app stopped mid-run";
  if (summary.failed.length > 0) text += `\n${summary.why}`;
  return text;
}

/** The class of a project-row button from its last run: failed, abandoned, landed, or none when it never ran. */
export function last_run_class(records: RepoRecords | undefined): "failed" | "abandoned" | "landed" | undefined {
  if (!records || Object.keys(records).length === 0) return undefined;
  const summary = summarize_runs(records);
  return summary.failed.length > 0 ? "failed" : summary.abandoned ? "abandoned" : "landed";
}

/** The form's run label: "Run" for a command; a prompt is sent from a card and asked on the project row. */
export function asked_label(action: Action, on_project_row: boolean): string {
  if (action_kind(action) === "command") return "Run";
  return on_project_row ? "Ask" : "Send";
}
