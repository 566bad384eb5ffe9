/**
 * The commit of each repo that a card lands: the one the person approved, recorded on the card
 * as it reaches Approved. The merge lands exactly it; what the card's agent commits afterwards
 * stays on the card branch.
 */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { card_worktree_path } from "../../../store/paths";
import type { Project, Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import { own_entry } from "../waits";

/** Repo name → the commit approved there. */
export type ReviewedCommits = Readonly<Record<string, string>>;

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

/** Why the recorded commit cannot be merged in the repo: it is not there, or it is no commit. */
export async function reviewed_commit_refusal(repo: Repo, commit: string): Promise<string | undefined> {
  const named = `The reviewed commit ${commit.slice(0, 7)} of ${repo.name}`;
  if (!OBJECT_ID.test(commit)) return `${named} is not a commit id, so it was not merged.`;
  const out = await git_raw(repo.path, ["cat-file", "-t", "--end-of-options", commit]);
  if (out.code !== 0) return `${named} is not in the repository, so it was not merged.`;
  if (out.stdout.trim() !== "commit") return `${named} is not a commit, so it was not merged.`;
  return undefined;
}
