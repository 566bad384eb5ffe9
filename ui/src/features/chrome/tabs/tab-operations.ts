/** Opening, closing and switching the project tabs, and bringing any project's card into view. */

import type { Project } from "../../../store/projects";
import { open_project, select_card } from "../../board";
import type { ChromeState, TabBar, WindowBoard, WindowStore } from "../window-core";
import { tab_neighbour } from "./tabs";

/** What the tabs' operations use of the window. */
export type TabWindow = TabBar & WindowBoard & WindowStore & ChromeState<"open_tabs">;

/**
 * Shows the tabs at once, then stores them as `openProjectIds`; the logs of projects without a
 * tab are no longer followed. A failed write is not reported: the tabs in memory stand, and the
 * next start reads whatever the file holds.
 */
export async function set_open_tabs(app: TabBar & WindowStore, tabs: readonly string[]): Promise<void> {
  app.open_tabs_changed(tabs);
  app.store.kept_logs.keep_only(new Set(tabs));
  await app.store.settings.set_open_projects([...tabs]).catch(() => undefined);
}

/** Gives the project a tab at the end and opens it. */
export async function add_tab(app: TabWindow, project: Project): Promise<void> {
  await set_open_tabs(app, [...app.snapshot().open_tabs, project.id]);
  await open_project(app.board, project);
}

/** A click on a tab opens its project, unless it is the one shown. */
export async function switch_tab(app: WindowBoard, project: Project): Promise<void> {
  if (project.id === app.board.snapshot().project?.id) return;
  await open_project(app.board, project);
}

/**
 * Closes a tab; the last one stays. Closing the shown project opens its right neighbour, else
 * its left one. Nothing of the project ends: its agents and runs go on behind the other tabs.
 */
export async function close_tab(app: TabWindow, project: Project): Promise<void> {
  const tabs = app.snapshot().open_tabs;
  if (tabs.length < 2) return;
  const shown = app.board.snapshot().project?.id === project.id;
  const next_id = shown ? tab_neighbour(tabs, project.id) : undefined;
  await set_open_tabs(app, tabs.filter((id) => id !== project.id));
  const next = next_id === undefined ? undefined : app.board.project_named(next_id);
  if (next) await open_project(app.board, next);
}

/**
 * Brings a card of any project into view: its project is opened first when it is another one
 * (by its tab, or by a new tab), then the card is selected when that board holds it. A project
 * that no longer exists changes nothing; an empty project id only selects.
 */
export async function show_card(app: TabWindow, project_id: string, card_id: string): Promise<void> {
  const { board } = app;
  if (project_id !== "" && project_id !== board.snapshot().project?.id) {
    const project = board.snapshot().projects.find((known) => known.id === project_id);
    if (!project) return;
    if (app.snapshot().open_tabs.includes(project_id)) await open_project(board, project);
    else await add_tab(app, project);
  }
  await select_card(board, card_id);
}
