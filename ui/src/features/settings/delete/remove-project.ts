/**
 * Removing what the application made for a project: its cards' sessions and windows, their
 * worktrees and merged branches, and its folder. The user's repositories keep their checkouts,
 * their unmerged card branches, and no registration of a worktree that is gone.
 */

import { kill_session } from "../../../backend/sessions";
import { exists, remove } from "../../../bridge/fs";
import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { project_path } from "../../../store/paths";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { check_worktree_removable, delete_card_branches, end_card_windows, is_safe_branch_name, remove_worktree, repos_of } from "../../board";

/**
 * Fails, saying why, when a started card's worktree would stop the removal (uncommitted work, a
 * lock git keeps it for): checked before anything is ended or removed.
 */
export async function check_card_work(root: StateRoot, project: Project, cards: readonly Task[]): Promise<void> {
  for (const card of cards) {
    if (!card.started) continue;
    for (const repo of repos_of(project, card)) await check_worktree_removable(root, project.id, repo, card);
  }
}

/**
 * Ends every card's agent session and command windows, so no process goes on writing into a
 * folder that is about to go.
 */
export async function end_card_runs(cards: readonly Task[]): Promise<void> {
  for (const card of cards) {
    await kill_session(card.id);
    await end_card_windows(card.id);
  }
}

/**
 * Card by card in board order: a started card's worktrees go through git, which refuses one
 * with uncommitted work and so stops the deletion there; then its merged branches go (the
 * others stay, unreported). A stored branch name git would refuse is left alone.
 */
export async function remove_card_work(root: StateRoot, project: Project, cards: readonly Task[]): Promise<void> {
  for (const card of cards) {
    const repos = repos_of(project, card);
    if (card.started) {
      for (const repo of repos) await remove_worktree(root, project.id, repo, card, false);
    }
    if (card.branch && is_safe_branch_name(card.branch)) await delete_card_branches(repos, card, false);
  }
}

/**
 * Removes the project's folder with everything in it, then has each repo forget the worktrees
 * whose folders went with it (actions', the merge queue's, the project row's, the assistant's).
 * The folder is gone by then, so a repo git cannot prune is left as it is.
 */
export async function remove_project_folder(root: StateRoot, project: Project): Promise<void> {
  const folder = await project_path(root, project.id);
  if (await exists(folder)) await remove(folder, { recursive: true });
  for (const repo of project.repos) {
    await git_raw(repo.path, ["worktree", "prune"]).catch(() => undefined);
  }
}
