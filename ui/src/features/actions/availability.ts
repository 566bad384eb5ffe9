/** Which actions a card can run now, and the words that refuse a run it cannot. */

import type { Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { has_run, repos_of } from "../board";
import { action_available, action_kind, action_spans, runs_in_project_worktree, type AvailabilityFacts } from "./action-model";
import { card_merge_branch, card_run_branch } from "./branch-facts";

/** The branch facts of a card that borrows; both false for any other card. */
export interface BranchFacts {
  mergeBranch: boolean;
  runBranch: boolean;
}

export const NO_BRANCH_FACTS: BranchFacts = { mergeBranch: false, runBranch: false };

export function borrows(card: Task): boolean {
  return has_run(card) && !card.started;
}

/** The facts read from the card alone; the branch facts come from git (`branch_facts`). */
export function availability_facts(project: Project, card: Task, action: Action, branches: BranchFacts): AvailabilityFacts {
  const lending = borrows(card);
  return {
    started: Boolean(card.started),
    borrows: lending,
    spans: action_spans(
      action,
      project.repos.map((repo) => repo.name),
      card.repos,
    ),
    mergeBranch: lending && branches.mergeBranch,
    runBranch: lending && branches.runBranch,
  };
}

/** Asks git where a borrowing card's branches are. */
export async function branch_facts(project: Project, card: Task): Promise<BranchFacts> {
  if (!borrows(card)) return NO_BRANCH_FACTS;
  let mergeBranch = false;
  for (const repo of repos_of(project, card)) {
    if ((await card_merge_branch(repo, card)).ref !== undefined) {
      mergeBranch = true;
      break;
    }
  }
  const first = repos_of(project, card, card.repos.slice(0, 1))[0];
  const runBranch = first !== undefined && (await card_run_branch(first, card)) !== undefined;
  return { mergeBranch, runBranch };
}

/** Why the card cannot run the action, or undefined when it can. */
export async function card_action_refusal(project: Project, card: Task, action: Action): Promise<string | undefined> {
  if (runs_in_project_worktree(action)) return undefined;
  const facts = availability_facts(project, card, action, await branch_facts(project, card));
  if (action_available(action, facts)) return undefined;
  const name = action.name;
  const command = action_kind(action) === "command";
  if (!has_run(card)) return `The card has never started, so it has no worktree and no branch for ${name}.`;
  if (facts.spans) {
    return command
      ? `The card has no worktree left, so there is nowhere to run ${name}.`
      : `The card has no branch left, so ${name} has nothing to run against.`;
  }
  return command ? `${name} runs in ${action.repo}, which the card does not span.` : `${name} names none of the repos the card spans.`;
}
