/** A card's git worktrees: one per repository, on the card's branch, under the card's work folder. */

import { exists, remove } from "../../../bridge/fs";
import type { Task } from "../../../store/board-types";
import { git_raw, git_text, list_worktrees, type WorktreeEntry } from "../../../store/git";
import { card_worktree_dir, card_worktree_path, setup_marker_file, type CardRepo } from "../../../store/paths";
import type { Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { checked_branch } from "../branch-names";
import { has_origin, is_ancestor, local_branch_exists, origin_branch_exists } from "../repo-git";

/** Tries of `git worktree remove`, and the pause between them. */
const REMOVE_TRIES = 5;
const REMOVE_PAUSE_MS = 400;

/** Brings the local base up to origin's when it can move forward, or makes it when missing. */
async function prepare_base(repo: Repo, base: string): Promise<void> {
  const origin = await has_origin(repo.path);
  if (origin) await git_raw(repo.path, ["fetch", "origin"]);
  const local = await local_branch_exists(repo.path, base);
  const remote = origin && (await origin_branch_exists(repo.path, base));
  if (local && remote) {
    const forward = await is_ancestor(repo.path, base, `origin/${base}`);
    // Git refuses when the base is checked out somewhere; it then stays where it was.
    if (forward) await git_raw(repo.path, ["branch", "-f", "--end-of-options", base, `origin/${base}`]);
  } else if (!local) {
    const from = remote ? `origin/${base}` : checked_branch(repo.defaultBranch);
    await git_text(repo.path, ["branch", "--end-of-options", base, from]);
  }
}

/** The card's worktree of the repository on its branch, made from the base when the branch is new. */
export async function create_worktree(root: StateRoot, at: CardRepo, repo: Repo, branch: string, base: string): Promise<string> {
  checked_branch(branch);
  const path = await card_worktree_dir(root, at);
  const exists_already = await local_branch_exists(repo.path, branch);
  const holder = (await list_worktrees(repo.path)).find((entry) => entry.branch === `refs/heads/${branch}`);
  if (holder) {
    if (holder.path === path) return path;
    throw new Error(`${branch} is already checked out at ${holder.path}, so this task cannot have it.`);
  }
  if (exists_already) {
    await git_text(repo.path, ["worktree", "add", path, "--end-of-options", branch]);
    return path;
  }
  checked_branch(base);
  await prepare_base(repo, base);
  await git_text(repo.path, ["worktree", "add", path, "-b", branch, "--end-of-options", base]);
  return path;
}

/** Puts a started card's missing worktree back on its branch. */
export async function restore_worktree(repo: Repo, path: string, branch: string): Promise<void> {
  await git_text(repo.path, ["worktree", "add", path, "--end-of-options", checked_branch(branch)]);
}

/** Forgets that the repository's setup ran in the card's worktree. */
export async function clear_setup_marker(root: StateRoot, at: CardRepo): Promise<void> {
  const marker = await setup_marker_file(root, at);
  if (await exists(marker)) await remove(marker);
}

/** The card's worktree of the repository as git lists it; none when git does not know it. */
async function listed_worktree(root: StateRoot, project: string, repo: Repo, card: Task): Promise<WorktreeEntry | undefined> {
  const path = await card_worktree_path(root, { project, card: card.id, repo: repo.name });
  return (await list_worktrees(repo.path)).find((entry) => entry.path === path);
}

/** Fails with why git keeps the worktree when asked to remove it unforced: uncommitted work, or a lock. */
async function refuse_kept_worktree(repo: Repo, entry: WorktreeEntry): Promise<void> {
  const changes = (await git_text(entry.path, ["status", "--porcelain"])).trim();
  if (changes !== "") {
    throw new Error(
      `${repo.name} still has uncommitted work, so its worktree was kept:\n${changes}\nCommit it or discard it in ${entry.path}, then retry the cleanup.`,
    );
  }
  if (entry.locked) throw new Error(`${repo.name}'s worktree is locked, so git keeps it. Unlock it with git worktree unlock ${entry.path}, then retry the cleanup.`);
}

/** Fails, saying why, when git would keep the card's worktree of the repository if asked to remove it unforced. */
export async function check_worktree_removable(root: StateRoot, project: string, repo: Repo, card: Task): Promise<void> {
  const entry = await listed_worktree(root, project, repo, card);
  if (entry) await refuse_kept_worktree(repo, entry);
}

/** Removes the card's worktree of a repository; unless forced, one with uncommitted work or a lock is kept. */
export async function remove_worktree(root: StateRoot, project: string, repo: Repo, card: Task, force: boolean): Promise<void> {
  const entry = await listed_worktree(root, project, repo, card);
  const at = { project, card: card.id, repo: repo.name };
  if (!entry) {
    await clear_setup_marker(root, at);
    return;
  }
  if (!force) await refuse_kept_worktree(repo, entry);
  const path = entry.path;
  const args = ["worktree", "remove", ...(force ? ["--force"] : []), path];
  for (let attempt = 1; ; attempt++) {
    try {
      await git_text(repo.path, args);
      break;
    } catch (error) {
      if (attempt >= REMOVE_TRIES) throw error;
      await new Promise((resolve) => setTimeout(resolve, REMOVE_PAUSE_MS));
    }
  }
  await clear_setup_marker(root, at);
}
