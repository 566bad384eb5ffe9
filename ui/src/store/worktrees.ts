import { exists, remove } from "../bridge/fs";
import { git_text, git_text_tolerant, list_worktrees } from "./git";
import type { Repo } from "./projects";

/** Git's complaint when another git process holds a worktree's index. */
const INDEX_LOCKED = "index.lock': File exists";

/**
 * Keeps one worktree per repository detached at the repository's default branch.
 * A worktree whose HEAD moved is checked out back there, and `after_move` hears of it.
 * Forced, a missing worktree is made (whatever lies at its path removed first) and any
 * git failure fails the call; otherwise a missing worktree is left alone and one whose
 * index is locked by another git process is skipped until the next refresh.
 */
export async function refresh_project_worktrees(
  repos: Repo[],
  worktree_path: (repo_name: string) => Promise<string>,
  forced: boolean,
  after_move?: (repo_name: string) => Promise<void> | void,
): Promise<void> {
  for (const repo of repos) {
    const path = await worktree_path(repo.name);
    // Without its folder there is no worktree to move, and git need not be asked.
    if (!forced && !(await exists(path))) continue;
    const registered = (await list_worktrees(repo.path)).some((entry) => entry.path === path);
    if (registered) {
      if (await detach_at_default(repo, path, forced)) await after_move?.(repo.name);
    } else if (forced) {
      if (await exists(path)) await remove(path, { recursive: true });
      await git_text(repo.path, ["worktree", "add", "--detach", path, repo.defaultBranch]);
    }
  }
}

/** Checks the worktree out at the default branch's commit when it is elsewhere; answers whether it moved. */
async function detach_at_default(repo: Repo, path: string, forced: boolean): Promise<boolean> {
  const head = await git_text(path, ["rev-parse", "HEAD"]);
  const target = await git_text(repo.path, ["rev-parse", repo.defaultBranch]);
  if (head === target) return false;
  const args = ["checkout", "--detach", repo.defaultBranch];
  if (forced) {
    await git_text(path, args);
    return true;
  }
  return (await git_text_tolerant(path, args, (stderr) => stderr.includes(INDEX_LOCKED))) !== null;
}
