/**
 * How projects come into being: the start screen's first project, "New project" of a running
 * board with its offer to initialise a picked folder, and the introduction the assistant gives
 * on the first project ever.
 */

import { pick_folder } from "../../../bridge/dialog";
import { failure_text } from "../../../bridge/transport";
import { create_project, type Project, type Repo } from "../../../store/projects";
import { open_new_project } from "../../board";
import { check_repo, init_error_text, init_repo, repo_name_from, type RepoCheck } from "../../settings";
import { add_tab, set_open_tabs, type TabWindow } from "../tabs/tab-operations";
import type { ErrorLines, InitialiseNotice, Notices, WindowBoard, WindowExtensions, WindowStore } from "../window-core";
import { INTRODUCTION } from "./introduction";

/** What making a project uses of the window: it gets a tab, its board opens, the assistant introduces itself. */
type ProjectMaking = TabWindow & ErrorLines & WindowExtensions;

/** The repository record a project is made of, from a check that found a usable repository. */
export function repo_record(check: Extract<RepoCheck, { ok: true }>): Repo {
  return { name: repo_name_from(check.repo), path: check.repo, defaultBranch: check.base };
}

/**
 * Creates the project and answers whether it is the first project ever, which gets the
 * introduction. The introduction is taken only once the project exists, so a creation that
 * fails leaves it for the next one.
 */
async function create_with_introduction(app: WindowStore, repo: Repo): Promise<{ project: Project; introduce: boolean }> {
  const project = await create_project(app.store.root, repo);
  return { project, introduce: await app.store.settings.take_introduction(project.id) };
}

/**
 * The start screen's way in: the project becomes the only project, the only tab and the open
 * one, with an empty board; nothing of it can be on the machine yet, so nothing is reconciled.
 */
export async function start_first_project(app: ProjectMaking, repo: Repo): Promise<void> {
  const { project, introduce } = await create_with_introduction(app, repo);
  app.board.set_projects([project]);
  await app.store.settings.set_active_project(project.id);
  await set_open_tabs(app, [project.id]);
  await open_new_project(app.board, project);
  if (introduce) await open_introduction(app, project);
}

/** Creates a project from a usable repository in a running board and opens it in a new tab. */
export async function add_project(app: ProjectMaking, check: Extract<RepoCheck, { ok: true }>): Promise<void> {
  try {
    const { project, introduce } = await create_with_introduction(app, repo_record(check));
    app.board.set_projects([...app.board.snapshot().projects, project]);
    await add_tab(app, project);
    if (introduce) await open_introduction(app, project);
  } catch (error) {
    app.report_error(`Could not create the project: ${failure_text(error)}`);
  }
}

/** "New project": a folder from the picker becomes a project, or is offered for initialising. */
export async function new_project(app: ProjectMaking & Notices): Promise<void> {
  const folder = await pick_folder("New project");
  if (folder === null) return;
  let check: RepoCheck;
  try {
    check = await check_repo(folder);
  } catch (error) {
    app.report_error(`Could not read ${folder} as a git repo: ${failure_text(error)}`);
    return;
  }
  if (check.ok) await add_project(app, check);
  else if (check.fix !== undefined) app.show_initialise_notice({ path: folder, problem: check.problem, fix: check.fix });
  else app.report_error(check.problem);
}

/** "Initialise it" of the notice: git makes the folder a repository, which then becomes a project. */
export async function initialise_picked(app: ProjectMaking & Notices, notice: InitialiseNotice): Promise<void> {
  app.dismiss_initialise_notice();
  try {
    await init_repo(notice.path);
  } catch (error) {
    app.report_error(init_error_text(error));
    return;
  }
  let check: RepoCheck;
  try {
    check = await check_repo(notice.path);
  } catch (error) {
    app.report_error(`Could not read ${notice.path} as a git repo: ${failure_text(error)}`);
    return;
  }
  if (check.ok) await add_project(app, check);
  else app.report_error(check.problem);
}

/** The assistant introduces itself first in the project's conversation, and its dock opens. */
export async function open_introduction(app: WindowBoard & WindowExtensions, project: Project): Promise<void> {
  app.extensions.introduce_assistant(project, INTRODUCTION);
  await app.board.change_board(project.id, (board) => ({ ...board, dockOpen: true }));
}
