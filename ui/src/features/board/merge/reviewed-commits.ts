/**
 * The commit of each repo that a card lands: the one the person approved, recorded on the card
 * as it reaches Approved, together with the tree the review showed (the worktree as it stood,
 * uncommitted work included). The merge lands exactly that tree: the reviewed commit when it holds
 * it, else the agent's later commit of exactly that work; what else the agent commits stays on
 * the card branch.
 */

import { worktree_tree } from "../../../backend/processes";
import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { card_worktree_path } from "../../../store/paths";
import type { Project, Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import { commits_between, is_ancestor } from "../repo-git";
import { merge_target, own_entry } from "../waits";

/** Repo name → the commit approved there. */
export type ReviewedCommits = Readonly<Record<string, string>>;

/**
 * What the person's review read of a card: each repo's commit and, where it read the worktree,
 * the worktree's tree as the diff showed it (null: the worktree changed while it was read).
 */
export interface ReviewedWork {
  commits: ReviewedCommits;
  trees: Readonly<Record<string, string | null>>;
}

/** Why the card cannot be approved from this review: a repo changed while its diff was read. */
export function unsettled_review_refusal(reviewed: ReviewedWork): string | undefined {
  const changing = Object.keys(reviewed.trees).filter((repo) => own_entry(reviewed.trees, repo) === null);
  if (changing.length === 0) return undefined;
  return `${changing.join(", ")} changed while the review was reading it, so what you saw may not be what would land. Look at the files again, then approve.`;
}

/** A full object id, as git writes it for SHA-1 and SHA-256 repositories. */
const OBJECT_ID = /^(?:[0-9a-f]{40}|[0-9a-f]{64})$/;

export function reviewed_commit(card: Task, repo: string): string | undefined {
  return own_entry(card.reviewedCommitByRepo, repo);
}

/** What the card lands in the repo: its reviewed commit, else (not approved yet) its branch. */
export function landing_revision(card: Task, repo: string): string | undefined {
  return reviewed_commit(card, repo) ?? (card.branch ? checked_branch(card.branch) : undefined);
}

/**
 * Whether what the card lands (its reviewed commit, else its branch) has commits its merge target
 * lacks; a count git cannot give counts as commits.
 */
export async function has_commits_beyond_target(repo: Repo, card: Task): Promise<boolean> {
  const target = merge_target(card, repo.name);
  const revision = landing_revision(card, repo.name);
  if (!revision || !target) return false;
  return (await commits_between(repo.path, checked_branch(target), revision)) !== 0;
}

/**
 * The card branch's tip in the repo now; undefined when the branch cannot be read. A git call in
 * the card's worktree comes first: it brings the card's commits into the repository.
 */
export async function card_tip(root: StateRoot, project: string, repo: Repo, card: Task): Promise<string | undefined> {
  if (!card.branch) return undefined;
  const args = ["rev-parse", "--verify", "--quiet", "--end-of-options", `refs/heads/${checked_branch(card.branch)}^{commit}`];
  if (card.started) {
    const worktree = await card_worktree_path(root, { project, card: card.id, repo: repo.name });
    await git_raw(worktree, args).catch(() => undefined);
  }
  const out = await git_raw(repo.path, args);
  return out.code === 0 ? out.stdout.trim() : undefined;
}

/**
 * The record of a card reaching Approved: each repo's commit the person reviewed when given,
 * else its branch's tip now; a repo whose tip cannot be read gets none.
 */
export async function commits_to_land(root: StateRoot, project: Project, card: Task, reviewed: ReviewedCommits = {}): Promise<Record<string, string>> {
  const commits: Record<string, string> = {};
  for (const repo of repos_of(project, card)) {
    const commit = own_entry(reviewed, repo.name) ?? (await card_tip(root, project.id, repo, card));
    if (commit !== undefined) commits[repo.name] = commit;
  }
  return commits;
}

/**
 * Each repo's tree the person approved: the worktree's tree as the review showed it, when the
 * review read the worktree at the approved commit. Otherwise read once the session has ended: the
 * worktree as it stands, uncommitted work included, while it is still on the reviewed commit; the
 * reviewed commit's own tree once the agent committed past it (what the review showed of the
 * worktree is then not known, and only the reviewed commit may land). A repo that cannot be read
 * gets none.
 */
export async function reviewed_trees(
  root: StateRoot,
  project: Project,
  card: Task,
  reviewed: ReviewedCommits,
  shown: ReviewedWork | undefined,
): Promise<Record<string, string>> {
  const trees: Record<string, string> = {};
  if (!card.started) return trees;
  for (const repo of repos_of(project, card)) {
    const commit = own_entry(reviewed, repo.name);
    if (commit === undefined) continue;
    const tree = shown_tree(shown, repo.name, commit) ?? (await tree_from_disk(root, project.id, repo, card, commit));
    if (tree !== undefined) trees[repo.name] = tree;
  }
  return trees;
}

/** The worktree's tree the review showed at that commit, when it named one. */
function shown_tree(shown: ReviewedWork | undefined, repo: string, commit: string): string | undefined {
  if (!shown || own_entry(shown.commits, repo) !== commit) return undefined;
  return own_entry(shown.trees, repo) ?? undefined;
}

async function tree_from_disk(root: StateRoot, project: string, repo: Repo, card: Task, commit: string): Promise<string | undefined> {
  return (await card_tip(root, project, repo, card)) === commit ? worktree_now(root, project, repo, card) : tree_of(repo, commit);
}

async function worktree_now(root: StateRoot, project: string, repo: Repo, card: Task): Promise<string | undefined> {
  const worktree = await card_worktree_path(root, { project, card: card.id, repo: repo.name });
  return worktree_tree(worktree).catch(() => undefined);
}

async function tree_of(repo: Repo, commit: string): Promise<string | undefined> {
  const out = await git_raw(repo.path, ["rev-parse", "--verify", "--quiet", "--end-of-options", `${commit}^{tree}`]);
  return out.code === 0 ? out.stdout.trim() : undefined;
}

/**
 * The commit that lands what was reviewed in the repo: the reviewed commit when it holds the
 * reviewed tree (or no tree was recorded), else the branch's tip when it follows the reviewed commit
 * and holds exactly that tree (the agent committed the reviewed work); else why nothing can land.
 */
export async function commit_of_reviewed_work(
  root: StateRoot,
  project: string,
  repo: Repo,
  card: Task,
): Promise<{ commit: string } | { refusal: string }> {
  const commit = reviewed_commit(card, repo.name) ?? "";
  const tree = own_entry(card.reviewedTreeByRepo, repo.name);
  if (tree === undefined || (await tree_of(repo, commit)) === tree) return { commit };
  const tip = await card_tip(root, project, repo, card);
  if (tip !== undefined && tip !== commit && (await is_ancestor(repo.path, commit, tip)) && (await tree_of(repo, tip)) === tree) {
    return { commit: tip };
  }
  return {
    refusal: `What ${repo.name} would land is not what was reviewed: its commits differ from the work the review showed. Move the card back to Review to look at it again.`,
  };
}

/** Why the recorded commit cannot be merged in the repo: it is not there, or it is no commit. */
export async function reviewed_commit_refusal(repo: Repo, commit: string): Promise<string | undefined> {
  const named = `The reviewed commit ${commit.slice(0, 7)} of ${repo.name}`;
  if (!OBJECT_ID.test(commit)) return `${named} is not a commit id, so it was not merged.`;
  const out = await git_raw(repo.path, ["cat-file", "-t", "--end-of-options", commit]);
  if (out.code !== 0) return `${named} is not in the repository, so it was not merged.`;
  if (out.stdout.trim() !== "commit") return `${named} is not a commit, so it was not merged.`;
  return undefined;
}
