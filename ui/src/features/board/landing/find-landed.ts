/** Whether a card's reviewed commit already landed in its target, however it got there. */

import type { LandedRecord, Task } from "../../../store/board-types";
import { git_raw, git_text } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { fork_ref } from "../merge/merge-values";
import { reviewed_commit } from "../merge/reviewed-commits";
import { is_ancestor, local_branch_exists } from "../repo-git";
import { merge_target } from "../waits";

/**
 * The target's commits around the card's landing when its reviewed commit is contained in the
 * target: the merge commit whose second parent is that commit, else (a fast-forward, or a
 * landing by other means) the fork point and the commit.
 */
export async function find_landed(repo: Repo, card: Task): Promise<LandedRecord | undefined> {
  const target = merge_target(card, repo.name);
  const branch = card.branch;
  const reviewed = reviewed_commit(card, repo.name);
  if (!branch || !reviewed || !target || target === branch) return undefined;
  if (!(await local_branch_exists(repo.path, target))) return undefined;
  if (!(await is_ancestor(repo.path, reviewed, target))) return undefined;
  const merges = await git_text(repo.path, ["rev-list", "--first-parent", "--parents", "--end-of-options", `${reviewed}..${target}`]);
  for (const line of merges.split("\n")) {
    const [commit, first_parent, second_parent] = line.trim().split(/\s+/);
    if (second_parent === reviewed) return { before: first_parent, after: commit };
  }
  return { before: await fork_point(repo, card, checked_branch(branch), reviewed), after: reviewed };
}

/**
 * Where the card's landed commit forked: the merge base with its fork ref. A base that took the
 * whole commit in (fast-forwarded onto it) no longer tells the fork apart from the tip, so the
 * branch's own history of where it pointed is asked then: its first recorded commit, when
 * that is an older commit than the tip. Without either, the tip.
 */
async function fork_point(repo: Repo, card: Task, branch: string, tip: string): Promise<string> {
  const base = fork_ref(card, repo.name);
  if (base !== undefined) {
    const out = await git_raw(repo.path, ["merge-base", "--end-of-options", checked_branch(base), tip]);
    const commit = out.code === 0 ? out.stdout.trim() : "";
    if (commit !== "" && commit !== tip) return commit;
  }
  return (await first_recorded(repo, branch, tip)) ?? tip;
}

/** The oldest commit the branch's reflog names, when it is an ancestor of the tip other than the tip. */
async function first_recorded(repo: Repo, branch: string, tip: string): Promise<string | undefined> {
  const out = await git_raw(repo.path, ["rev-list", "--walk-reflogs", "--end-of-options", branch]);
  const first = out.code === 0 ? out.stdout.trim().split("\n").at(-1)?.trim() : undefined;
  if (!first || first === tip || !(await is_ancestor(repo.path, first, tip))) return undefined;
  return first;
}
