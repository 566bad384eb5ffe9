/** Deleting a project from its configuration sheet: what it made goes, and the window moves on. */

import { failure_text } from "../../bridge/transport";
import type { Project } from "../../store/projects";
import { open_project } from "../board";
import { check_card_work, end_card_runs, remove_card_work, remove_project_folder } from "../settings";
import { set_open_tabs } from "./tabs/tab-operations";
import { tab_neighbour } from "./tabs/tabs";
import type { ChromeState, ConfigurationSheet, ErrorLines, TabBar, WindowBoard, WindowStore } from "./window-core";

const DELETED_BEFORE_ANSWER = "The project was deleted before this was answered.";

/**
 * The project after the open one is deleted: its tab's neighbour, else the first project left.
 * Answers it with the tabs, which gain its id when it had none.
 */
export function next_after_deletion(
  tabs: readonly string[],
  remaining: readonly Project[],
  deleted: string,
): { next: Project | undefined; tabs: string[] } {
  const kept = tabs.filter((id) => id !== deleted);
  const neighbour = tab_neighbour(tabs, deleted);
  const next = remaining.find((project) => project.id === neighbour) ?? remaining[0];
  return { next, tabs: next && !kept.includes(next.id) ? [...kept, next.id] : kept };
}

/**
 * Runs after the sheet has closed, as one sequence; a failure stops it where it is and is
 * reported. What would stop it (a worktree with uncommitted work, or one git keeps) is checked
 * before anything ends; then the sessions and windows end, so nothing goes on writing into the
 * folder, and only then is anything removed.
 */
export async function delete_project(
  app: WindowBoard & WindowStore & ErrorLines & ConfigurationSheet & TabBar & ChromeState<"open_tabs">,
  project: Project,
): Promise<void> {
  const b = app.board;
  app.close_configuration();
  const open = b.session_of(project.id) !== undefined;
  try {
    const board = await b.board_of(project.id);
    await check_card_work(b.root, project, board.tasks);
    if (open) b.extensions.answer_open_asks(DELETED_BEFORE_ANSWER);
    b.extensions.drop_assistant(project.id);
    await end_card_runs(project.id, board.tasks);
    await remove_card_work(b.root, project, board.tasks);
    await remove_folder(app, project, open);
    const remaining = b.snapshot().projects.filter((known) => known.id !== project.id);
    b.set_projects(remaining);
    const tabs = app.snapshot().open_tabs;
    if (!open) {
      await set_open_tabs(
        app,
        tabs.filter((id) => id !== project.id),
      );
      return;
    }
    const after = next_after_deletion(tabs, remaining, project.id);
    await set_open_tabs(app, after.tabs);
    if (after.next) await open_project(b, after.next);
    else b.leave();
  } catch (error) {
    app.report_error(`Could not delete ${project.name}: ${failure_text(error)}`);
  }
}

/**
 * The open project stops following its files before they go, so nothing writes its board
 * again; when the folder cannot be removed, the project is opened again as it stands.
 */
async function remove_folder(app: WindowBoard, project: Project, open: boolean): Promise<void> {
  if (open) app.board.open_session()?.dispose();
  try {
    await remove_project_folder(app.board.root, project);
  } catch (error) {
    if (open) await open_project(app.board, project);
    throw error;
  }
}
