/** How far a card branch has fallen behind its base in a repo, and whether the base's new commits would conflict. */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { checked_branch } from "../branch-names";
import { commits_between } from "../repo-git";
import { own_entry } from "../waits";
import type { BaseDrift, DriftCache } from "./drift-cache";

/** How many commits the card's base has that its branch lacks, and whether they would conflict; local branches only. */
export async function base_drift(dir: string, card: Task, repo: string): Promise<BaseDrift | undefined> {
  const base = own_entry(card.baseByRepo, repo);
  if (!card.branch || !base) return undefined;
  return (await drift_between(dir, checked_branch(card.branch), checked_branch(base)))?.drift;
}

/**
 * `base_drift`, answered from the cache when the card branch and the base still point where
 * they did when it was last worked out. `tips` maps branch names to the commits they point to
 * now; a name it lacks is asked of git by name, as `base_drift` does.
 */
export async function remembered_base_drift(
  dir: string,
  card: Task,
  repo: string,
  tips: ReadonlyMap<string, string>,
  cache: DriftCache,
): Promise<BaseDrift | undefined> {
  const base = own_entry(card.baseByRepo, repo);
  if (!card.branch || !base) return undefined;
  const branch_tip = tips.get(card.branch);
  const base_tip = tips.get(base);
  if (!branch_tip || !base_tip) return base_drift(dir, card, repo);
  const known = cache.lookup(dir, branch_tip, base_tip);
  if (known) return known;
  const found = await drift_between(dir, branch_tip, base_tip);
  if (found?.settled) cache.store(dir, branch_tip, base_tip, found.drift);
  return found?.drift;
}

/**
 * The drift of `branch` behind `base`, and whether git settled the question: merge-tree exits 1
 * on conflicts, and any other failure (objects it could not write, say) counts as conflicts
 * this time but is asked again next time.
 */
async function drift_between(dir: string, branch: string, base: string): Promise<{ drift: BaseDrift; settled: boolean } | undefined> {
  const behind = await commits_between(dir, branch, base);
  if (behind === undefined) return undefined;
  if (behind === 0) return { drift: { behind: 0, conflicts: false }, settled: true };
  const out = await git_raw(dir, ["merge-tree", "--write-tree", "--end-of-options", base, branch]);
  return { drift: { behind, conflicts: out.code !== 0 }, settled: out.code === 0 || out.code === 1 };
}
