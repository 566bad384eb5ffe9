/** The assistant's read-only worktrees: one per repo, detached at its default branch. */

import { git_raw } from "../../store/git";
import { WriteChain } from "../../store/chain";
import { assistant_file } from "../../store/paths";
import type { Project } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { refresh_project_worktrees } from "../../store/worktrees";

/** Every refresh joins this chain, so a start's refresh and the board's never run git in one worktree at once. */
const refreshes = new WriteChain();

/**
 * Forced (before a process starts), a missing worktree is made and any git failure fails;
 * quiet (the board's staleness pass), missing ones are left and a locked index is skipped.
 */
export function refresh_assistant_worktrees(root: StateRoot, project: Project, forced: boolean): Promise<void> {
  return refreshes.run(() =>
    refresh_project_worktrees(project.repos, (repo) => assistant_file(root, { project: project.id, repo }), forced),
  );
}

/** Removes every assistant worktree; failures are ignored. */
export async function remove_assistant_worktrees(root: StateRoot, project: Project): Promise<void> {
  for (const repo of project.repos) {
    const path = await assistant_file(root, { project: project.id, repo: repo.name });
    await git_raw(repo.path, ["worktree", "remove", "--force", path]).catch(() => undefined);
  }
}
