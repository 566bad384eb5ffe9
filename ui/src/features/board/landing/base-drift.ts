/** How far a card branch has fallen behind its base in a repo, and whether the base's new commits would conflict. */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { checked_branch } from "../branch-names";
import { commits_between } from "../repo-git";
import { own_entry } from "../waits";
import type { BaseDrift } from "./drift-cache";

/** A drift, and whether git settled it for good or it is to be asked again next time. */
export interface SettledDrift {
  drift: BaseDrift;
  settled: boolean;
}

/** How many commits the card's base has that its branch lacks, and whether they would conflict; local branches only. */
export async function base_drift(dir: string, card: Task, repo: string): Promise<BaseDrift | undefined> {
  const base = own_entry(card.baseByRepo, repo);
  if (!card.branch || !base) return undefined;
  return (await drift_between(dir, checked_branch(card.branch), checked_branch(base)))?.drift;
}

/**
 * The drift of `branch` behind `base`, and whether git settled the question: merge-tree exits 1
 * on conflicts, and any other failure (objects it could not write, say) counts as conflicts
 * this time but is asked again next time.
 */
export async function drift_between(dir: string, branch: string, base: string): Promise<SettledDrift | undefined> {
  const behind = await commits_between(dir, branch, base);
  if (behind === undefined) return undefined;
  if (behind === 0) return { drift: { behind: 0, conflicts: false }, settled: true };
  return drift_with_conflicts(dir, branch, base, behind);
}

/** The drift of `branch` already `behind` its base, with merge-tree asked whether the base's commits conflict. */
export async function drift_with_conflicts(dir: string, branch: string, base: string, behind: number): Promise<SettledDrift> {
  const out = await git_raw(dir, ["merge-tree", "--write-tree", "--end-of-options", base, branch]);
  return { drift: { behind, conflicts: out.code !== 0 }, settled: out.code === 0 || out.code === 1 };
}
