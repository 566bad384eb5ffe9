/** A window a prompt turn asked for with `run_in_window`: opened in the turn's context and left for its run's records. */

import type { Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { ensure_card_port } from "../board";
import type { ActionRuns } from "./action-runs";
import { ACTIONS_SESSION, open_run_window } from "./command-run";
import { card_run_context } from "./run-context";

export async function open_turn_window(runs: ActionRuns, project: Project | undefined, card: Task, request: { name: string; command: string }): Promise<void> {
  const { b } = runs;
  const { name, command } = request;
  if (!project) {
    b.chrome.report_error(`Could not start ${command}: no project is open.`, card.id);
    return;
  }
  const repo = card.repos[0];
  if (repo === undefined || !project.repos.some((known) => known.name === repo)) {
    b.chrome.report_error(`Could not start ${command}: ${repo ?? ""} is not a repo.`, card.id);
    return;
  }
  const context =
    runs.turn_contexts.get(card.id) ?? (await card_run_context(b.root, project, await ensure_card_port(b, project.id, card.id), { name } as Action));
  const window = context.windowName(name);
  const result = await open_run_window(context, window, await context.dir(repo), command);
  if (result.error !== undefined) {
    b.chrome.report_error(result.error, card.id);
    return;
  }
  if (result.pane === undefined) {
    b.chrome.report_error(`Could not start ${command}.`, card.id);
    return;
  }
  runs.pending_windows.set(card.id, { session: ACTIONS_SESSION, window, pane: result.pane });
}
