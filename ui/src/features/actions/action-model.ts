/**
 * What an action of a project is: its kind, where its button is drawn, which repos a run
 * covers, and whether a card can run it.
 */

import type { Action } from "../../store/projects";

export type ActionKind = "merge" | "command" | "prompt";

/** An absent or unknown kind reads as a merge, as stored actions written before kinds existed. */
export function action_kind(action: Action): ActionKind {
  return action.kind === "command" || action.kind === "prompt" ? action.kind : "merge";
}

export function is_merge_action(action: Action): boolean {
  return action_kind(action) === "merge";
}

/** Without `showIn` an action is drawn on the cards of every column, also of columns added later. */
export function action_shown_in(action: Action, column: string): boolean {
  return !Array.isArray(action.showIn) || action.showIn.includes(column);
}

export function on_project_row(action: Action): boolean {
  return Array.isArray(action.showIn) && action.showIn.includes("project");
}

/** A prompt whose `needsWorktree` is false runs in the project's own worktree, not the card's. */
export function runs_in_project_worktree(action: Action): boolean {
  return action_kind(action) === "prompt" && action.needsWorktree === false;
}

/** The agent program of a prompt action. */
export function action_agent(action: Action): "claude" | "codex" {
  return action.agent === "codex" ? "codex" : "claude";
}

/** The repos a merge runs in: the action's (else all of the project's), kept to those the card spans, in the action's order. */
export function merge_action_repos(project_repos: readonly string[], action: Action, card_repos: readonly string[]): string[] {
  const named = Array.isArray(action.repos) ? action.repos : project_repos;
  return named.filter((repo) => card_repos.includes(repo));
}

/** The repo a command runs in: its `repo`, else the first of the names given. */
export function command_repo(action: Action, repos: readonly string[]): string | undefined {
  return typeof action.repo === "string" && action.repo !== "" ? action.repo : repos[0];
}

export function action_spans(action: Action, project_repos: readonly string[], card_repos: readonly string[]): boolean {
  switch (action_kind(action)) {
    case "merge":
      return merge_action_repos(project_repos, action, card_repos).length > 0;
    case "command":
      return typeof action.repo !== "string" || action.repo === "" || card_repos.includes(action.repo);
    case "prompt":
      return true;
  }
}

/** What decides whether a card can run an action. The branch facts are false for a card that does not borrow. */
export interface AvailabilityFacts {
  started: boolean;
  /** The card ran but its worktrees are gone. */
  borrows: boolean;
  spans: boolean;
  /** Some repo the card spans still has a branch to merge. */
  mergeBranch: boolean;
  /** The card's first repo still has a branch to check out for a turn. */
  runBranch: boolean;
}

export function action_available(action: Action, facts: AvailabilityFacts): boolean {
  if (runs_in_project_worktree(action)) return true;
  if (facts.started) return facts.spans;
  if (!facts.borrows) return false;
  switch (action_kind(action)) {
    case "merge":
      return facts.mergeBranch && facts.spans;
    case "prompt":
      return facts.runBranch;
    case "command":
      return false;
  }
}
