/** Each repository's setup line, run once per worktree of a card. */

import { run_setup } from "../../../backend/processes";
import { exists, write_text_file } from "../../../bridge/fs";
import type { Task } from "../../../store/board-types";
import { card_worktree_dir, setup_marker_file } from "../../../store/paths";
import type { Project, Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import type { LiveStore } from "../live/live-store";
import { SetupError } from "../setup-error";

/** The setup line due in a worktree: none when the repository has none or it already ran there. */
export async function due_setup(repo: Repo, marker: string): Promise<string | undefined> {
  const command = (repo.setup ?? "").trim();
  if (command === "" || (await exists(marker))) return undefined;
  return command;
}

/** Runs the line in the worktree; a non-zero exit fails with a `SetupError`, success leaves the marker. */
export async function run_repo_setup(repo_name: string, worktree: string, marker: string, command: string): Promise<void> {
  const out = await run_setup(worktree, command);
  if (out.code !== 0) throw new SetupError(repo_name, command, out);
  await write_text_file(marker, `${command}\n`);
}

/** Runs the due setup lines of the card's repositories, in order, showing each on the card while it runs. */
export async function run_card_setup(root: StateRoot, live: LiveStore, project: Project, card: Task): Promise<void> {
  live.set_live(project.id, card.id, { setupFailed: undefined });
  try {
    for (const name of card.repos) {
      const repo = project.repos.find((known) => known.name === name);
      if (!repo) continue;
      const at = { project: project.id, card: card.id, repo: name };
      const marker = await setup_marker_file(root, at);
      const command = await due_setup(repo, marker);
      if (command === undefined) continue;
      live.set_live(project.id, card.id, { settingUp: `${command} · ${name}` });
      try {
        await run_repo_setup(name, await card_worktree_dir(root, at), marker, command);
      } catch (error) {
        if (error instanceof SetupError) live.set_live(project.id, card.id, { setupFailed: `${command} failed in ${name}` });
        throw error;
      }
    }
  } finally {
    live.set_live(project.id, card.id, { settingUp: undefined });
  }
}
