/** The project's own worktrees, detached at their default branches and set up, before a project-row run uses them. */

import { failure_text } from "../../bridge/transport";
import { remove } from "../../bridge/fs";
import { project_repo_worktree_dir, project_setup_marker_file } from "../../store/paths";
import type { Project } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { refresh_project_worktrees } from "../../store/worktrees";
import { due_setup, run_repo_setup, SetupError } from "../board";

/** Answers none, or the text of the step that failed. */
export async function prepare_project_worktrees(root: StateRoot, project: Project, names: readonly string[], say: (line: string) => void): Promise<string | undefined> {
  const at = (repo: string) => ({ project: project.id, repo });
  try {
    await refresh_project_worktrees(
      project.repos,
      (repo) => project_repo_worktree_dir(root, at(repo)),
      true,
      async (repo) => remove(await project_setup_marker_file(root, at(repo))).catch(() => undefined),
    );
  } catch (error) {
    return failure_text(error);
  }
  for (const name of names) {
    const repo = project.repos.find((known) => known.name === name);
    if (!repo) continue;
    try {
      const marker = await project_setup_marker_file(root, at(name));
      const command = await due_setup(repo, marker);
      if (command === undefined) continue;
      say(`${command} · ${name}`);
      await run_repo_setup(name, await project_repo_worktree_dir(root, at(name)), marker, command);
    } catch (error) {
      return error instanceof SetupError ? error.message : failure_text(error);
    }
  }
  return undefined;
}
