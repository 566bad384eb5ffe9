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
import type { Project, Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { end_card_windows, is_safe_branch_name, remove_worktree } from "../../board";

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

/** The card's repos that the project still has. */
function repos_of(project: Project, card: Task): Repo[] {
  return card.repos.flatMap((name) => project.repos.filter((repo) => repo.name === name).slice(0, 1));
}

/** Deletes the card's branch where git counts it as merged; elsewhere it stays, unreported. */
async function delete_merged_branch(repos: readonly Repo[], card: Task): Promise<void> {
  if (!card.branch || !is_safe_branch_name(card.branch)) return;
  for (const repo of repos) await git_raw(repo.path, ["branch", "-d", "--end-of-options", card.branch]);
}

/**
 * Card by card in board order: a started card's worktrees go through git, which refuses one
 * with uncommitted work and so stops the deletion there; then its merged branches go.
 */
export async function remove_card_work(root: StateRoot, project: Project, cards: readonly Task[]): Promise<void> {
  for (const card of cards) {
    const repos = repos_of(project, card);
    if (card.started) {
      for (const repo of repos) await remove_worktree(root, project.id, repo, card, false);
    }
    await delete_merged_branch(repos, card);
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
