/** What the merge queue asks before it merges a card's repo: a conflict probe and the preflight checks. */

import type { Task } from "../../../store/board-types";
import { git_ok } from "../../../store/git";
import { merge_worktree_dir } from "../../../store/paths";
import type { Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { checked_branch } from "../branch-names";
import { is_card_id } from "../card-ids";
import { local_branch_exists } from "../repo-git";
import { RepoFacts } from "./repo-facts";
import { reviewed_commit } from "./reviewed-commits";
import { merge_target, own_entry } from "../waits";

/** Whether merging the card's reviewed commit into its target would conflict, judged on the local target alone. */
export async function probe_conflicts(dir: string, card: Task, repo: string): Promise<boolean> {
  const target = merge_target(card, repo);
  const commit = reviewed_commit(card, repo);
  if (!commit || !target) return false;
  if (!(await local_branch_exists(dir, target))) return false;
  return !(await git_ok(dir, ["merge-tree", "--write-tree", "--end-of-options", checked_branch(target), commit]));
}

/** Why a repo of the card cannot merge; `gone` when the card branch no longer exists and no reviewed commit is recorded. */
export interface PreflightResult {
  reason: string;
  gone?: true;
}

/**
 * The first check that stops the repo's merge, or undefined when it may go ahead. The facts
 * are read afresh unless the caller hands in ones it keeps (a refresh asks every card).
 */
export async function merge_preflight(
  root: StateRoot,
  project: string,
  repo: Repo,
  card: Task,
  cards: readonly Task[],
  facts = new RepoFacts(repo),
): Promise<PreflightResult | undefined> {
  const target = merge_target(card, repo.name);
  const branch = card.branch;
  if (!branch || !target) return { reason: `${repo.name} has no branch to merge.` };
  if (target === branch) {
    return { reason: `${branch} is its own merge target in ${repo.name}, and a card cannot land on itself. Point it at another branch.` };
  }
  if (reviewed_commit(card, repo.name) === undefined && !(await facts.has_branch(checked_branch(branch)))) {
    return { reason: `${branch} no longer exists, so there is nothing left to merge — it has very likely already landed. Move the task to Done.`, gone: true };
  }
  const target_exists = (await facts.has_branch(checked_branch(target))) || (await facts.has_origin_branch(target));
  if (!target_exists && own_entry(card.baseByRepo, repo.name) === undefined) {
    return { reason: `${target} does not exist in ${repo.name}, and the card has no base to cut it from.` };
  }
  if ((await facts.checkout()) === target) {
    const changes = await facts.tracked();
    return changes === "" ? undefined : { reason: checkout_changes_reason(repo.name, target, changes) };
  }
  return held_elsewhere(root, project, facts, target, cards);
}

/** The repo's own checkout is on the target with uncommitted changes to tracked files. */
export function checkout_changes_reason(repo: string, target: string, changes: string): string {
  return `${repo} is on ${target} with uncommitted changes to tracked files:\n${changes}\nCommit or stash them before merging.`;
}

/** Another worktree than the merge worktree has the target checked out; its card is named when one owns it. */
async function held_elsewhere(root: StateRoot, project: string, facts: RepoFacts, target: string, cards: readonly Task[]): Promise<PreflightResult | undefined> {
  const repo = facts.repo;
  const merge_worktree = await merge_worktree_dir(root, { project, repo: repo.name });
  const holder = (await facts.worktrees()).find((entry) => entry.branch === `refs/heads/${target}` && entry.path !== merge_worktree);
  if (!holder) return undefined;
  const owner = owning_card(holder.path, repo.name, cards);
  if (owner) {
    return {
      reason: `${target} in ${repo.name} is checked out by ${owner.title}, and git gives a branch to one worktree at a time. Point this card at another target, or move ${owner.title} to Done, which removes its worktree.`,
    };
  }
  return {
    reason: `${target} in ${repo.name} is checked out at ${holder.path}, and git gives a branch to one worktree at a time. Point this card at another target, or remove that worktree.`,
  };
}

/** The card whose worktree the path is: its last two components are a card id and the repo's name. */
function owning_card(path: string, repo: string, cards: readonly Task[]): Task | undefined {
  const parts = path.split(/[/\\]/).filter((part) => part !== "");
  const [id, name] = parts.slice(-2);
  if (name !== repo || !is_card_id(id)) return undefined;
  return cards.find((card) => card.id === id);
}
