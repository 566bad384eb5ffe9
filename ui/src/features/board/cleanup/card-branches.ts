/** Deleting a card's branch in its repos; where git refuses, the branch is kept with git's reason. */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { local_branch_exists } from "../repo-git";
import { own_entry } from "../waits";

/** A repo where git refused to delete the card's branch, and why. */
export interface KeptBranch {
  repo: string;
  why: string;
}

/** Git's reason: its first line that says something, without a hint or the "error: "/"fatal: " lead. */
export function git_reason(stderr: string): string {
  const line = stderr.split("\n").find((text) => text.trim() !== "" && !text.trimStart().startsWith("hint:")) ?? "";
  return line.trim().replace(/^(error|fatal): /, "");
}

/**
 * Deletes the card branch in each repo; forced, a repo not merged loses it with its commits.
 * A branch that never existed locally there is nothing kept.
 */
export async function delete_card_branches(repos: readonly Repo[], card: Task, force: boolean): Promise<KeptBranch[]> {
  if (!card.branch) return [];
  const branch = checked_branch(card.branch);
  const kept: KeptBranch[] = [];
  for (const repo of repos) {
    const drop = force && own_entry(card.mergeStateByRepo, repo.name) !== "merged" ? "-D" : "-d";
    const out = await git_raw(repo.path, ["branch", drop, "--end-of-options", branch]);
    if (out.code !== 0 && (await local_branch_exists(repo.path, branch))) kept.push({ repo: repo.name, why: git_reason(out.stderr) });
  }
  return kept;
}

/** The text that stops a delete or reset while git keeps the branch somewhere. */
export function kept_branch_text(branch: string, kept: readonly KeptBranch[], verb: "delete" | "reset"): string {
  const where = kept.map(({ repo, why }) => `${repo}: ${why}`).join("; ");
  const unmerged = kept.some(({ why }) => why.toLowerCase().includes("not fully merged"));
  const advice = unmerged
    ? `It holds work that reached neither a base nor a remote, so the card is the last thing pointing at it. Merge it, push it, or drop it with git branch -D, then ${verb} the card again.`
    : `Clear what git names there, then ${verb} the card again.`;
  return `Still has ${branch} in ${where}. ${advice}`;
}
