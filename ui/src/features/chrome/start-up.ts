/**
 * The main window's start-up: the open sequence (migration, cap, settings, projects, tabs,
 * the project to open, whose board it reads meanwhile so that the opening draws it at once)
 * beside a batch of independent reads, then the listeners that keep
 * the window in step with the machine, and the capture shortcut once the first board is
 * drawn; the code of the views a first click opens is loaded once the start-up's reads are done.
 * Answers how to undo what it installed.
 */

import { billing_env, bundle_kind } from "../../backend/application";
import { on_agent_quiet, on_turns_changed } from "../../backend/events";
import { first_content_drawn } from "../../bridge/events";
import { version } from "../../bridge/app";
import { failure_text } from "../../bridge/transport";
import { set_zoom as apply_webview_zoom } from "../../bridge/webview";
import { install_agent_files } from "../../store/agent/install";
import { scan_projects, type Project } from "../../store/projects";
import { is_cap } from "../../store/settings";
import { apply_agent_quiet, follow_repo_refs, follow_taken_over, open_project, poll_sessions, watch_other_projects } from "../board";
import { drop_on_unload, follow_open_projects } from "../assistant";
import { ReviewPane } from "../review";
import { ConfigSheet } from "../settings";
import { when_idle } from "../../ui/when-idle";
import { wire_capture } from "./capture-wiring";
import { keep_last_screen, remove_last_screen } from "./last-screen";
import { FRAME_WAIT_MS } from "./limits";
import { follow_notification_clicks } from "./notification-click";
import { follow_open_project } from "./open-project-effects";
import { set_open_tabs } from "./tabs/tab-operations";
import type {
  ChromeState,
  ErrorLines,
  Notices,
  OwnedParts,
  PreferredAgent,
  Prerequisites,
  ProjectFacts,
  Quitting,
  ShownSettings,
  StartUpFacts,
  TabBar,
  WindowBoard,
  WindowStore,
} from "./window-core";
import { stored_zoom } from "./zoom";

/** The whole window but its views: the start-up sets every part of it going. */
type StartingWindow = WindowBoard &
  WindowStore &
  ErrorLines &
  TabBar &
  ShownSettings &
  Notices &
  ProjectFacts &
  Prerequisites &
  PreferredAgent &
  StartUpFacts &
  Quitting &
  OwnedParts &
  ChromeState<"open_tabs" | "branches" | "panel_size" | "file_anywhere" | "problems" | "checking" | "zoom">;

/** Migration answers that need no word to the person. */
const QUIET_MIGRATION = ["nothing to migrate", "already migrated"];

export function start_main_window(app: StartingWindow): () => void {
  const undo: (() => void)[] = [];
  let mounted = true;
  const entered = open_sequence(app, () => mounted).catch(() => false);
  void entered.finally(() => app.opening_ended());
  const board_shown = entered.then(() => first_board_shown(app));
  // A board drawn from its first picture is the first content; otherwise the board read is, or
  // the start screen or a failure: the last screen's copy goes then in every case.
  const content_drawn = entered.then((pictured) => (pictured ? next_frame() : board_shown)).finally(remove_last_screen);
  void content_drawn.then(first_content_drawn);
  undo.push(once_shown(content_drawn, () => [keep_last_screen(app)]));
  undo.push(app.pane.follow(app.board));
  // Listeners of events that may come at any time are in place before the page says it is ready.
  undo.push(listen_to_the_machine(app));
  undo.push(app.quit_flow.start());
  undo.push(follow_notification_clicks(app));
  // The capture panel is made ahead once the shortcut is known, and its page load would compete with the first board.
  undo.push(wire_capture(app, board_shown.then(() => read_capture_settings(app))));
  undo.push(drop_on_unload(app.assistant));
  // What is kept watched across the projects' openings ends with the window.
  undo.push(() => {
    app.board.worktree_lists.stop();
    app.store.kept_logs.keep_only(new Set());
  });
  // What the first screen does not show waits until its board is drawn, so its calls do not come before the board's own.
  undo.push(
    once_shown(board_shown, () => {
      return [
        preload_views_after(start_up_batch(app)),
        follow_open_project(app),
        watch_other_projects(app.board),
        follow_repo_refs(app.board),
        follow_taken_over(app.board),
        follow_open_projects(app.assistant),
      ];
    }),
  );
  return () => {
    mounted = false;
    for (const step of undo) step();
  };
}

/** Loads the code of the views a first click opens (the first screen shows neither) once `after` settles and the page is idle; answers what stops it. */
function preload_views_after(after: Promise<unknown>): () => void {
  let stopped = false;
  let cancel = () => {};
  void after.then(() => {
    if (stopped) return;
    cancel = when_idle(() => {
      ReviewPane.preload();
      ConfigSheet.preload();
    });
  });
  return () => {
    stopped = true;
    cancel();
  };
}

/** Starts what `start` sets going once `shown` settles, unless undone first; answers the undo of both. */
function once_shown(shown: Promise<void>, start: () => (() => void)[]): () => void {
  let started: (() => void)[] | undefined;
  let undone = false;
  void shown.then(() => {
    if (!undone) started = start();
  });
  return () => {
    undone = true;
    for (const step of started ?? []) step();
  };
}

/** Answers whether the board of the project it opened was drawn at once from a first picture. */
async function open_sequence(app: WindowBoard & WindowStore & ErrorLines & TabBar & ShownSettings, mounted: () => boolean): Promise<boolean> {
  const { store, board } = app;
  const migration = await store.migrate_board_layout().catch((error) => ({ done: false as const, reason: failure_text(error) }));
  if (!migration.done && !QUIET_MIGRATION.includes(migration.reason)) {
    app.report_error(`Could not move to the project layout: ${migration.reason}`);
  }
  if (!mounted()) return false;
  // Settings reads asked together share one read of the file (with the start-up batch's too, when
  // they are still waiting); the project folders are read meanwhile, and so is the board of the
  // project last open, which the opening then draws at once.
  const active_read = store.settings.get_active_project();
  const picture = active_read.then((id) => (id ? store.boards.keep_first_picture(id) : undefined)).catch(() => undefined);
  const [settings, active, open_ids, scan] = await Promise.all([
    store.settings.read_settings().catch((error) => {
      // Unreadable settings end the sequence here, as the cap's read is the first to fail.
      report_cap_failure(app, error);
      throw error;
    }),
    active_read,
    store.settings.get_open_projects(),
    scan_projects(store.root),
  ]);
  // The zoom is the first screen's: applied before the board is drawn.
  apply_zoom(app, stored_zoom(settings.zoom));
  const projects = scan.projects;
  if (is_cap(settings.maxConcurrent)) board.set_cap(settings.maxConcurrent);
  else await load_cap(app);
  if (!mounted()) return false;
  board.set_projects(projects);
  const first: Project | undefined = projects.find((project) => project.id === active) ?? projects[0];
  if (!first) {
    report_project_problems(app, scan.problems);
    return false;
  }
  const known = new Set(projects.map((project) => project.id));
  const tabs = open_ids.filter((id) => known.has(id));
  if (!tabs.includes(first.id)) tabs.push(first.id);
  // The opening's own settings write queues behind the tabs' write, so the board need not wait for it.
  void set_open_tabs(app, tabs);
  await picture;
  const drawn_at_once = store.boards.cached_board(first.id) !== undefined;
  // The opening goes on by itself and reports its own failure; the start-up is done once it is entered.
  void open_project(board, first);
  // After the opening has cleared the window's error lines, which it does before it waits for anything.
  report_project_problems(app, scan.problems);
  return drawn_at_once;
}

/** What is wrong with the project files, one error line each. */
function report_project_problems(app: ErrorLines, problems: readonly string[]): void {
  for (const problem of problems) app.report_error(problem);
}

/** The cap when none is stored: from the old boards, else the default, and stored; a failure is reported and the cap stays. */
async function load_cap(app: WindowBoard & WindowStore & ErrorLines): Promise<void> {
  try {
    const cap = await app.store.settings.get_max_concurrent((file, error) =>
      app.report_error(`Could not read how many agents ran at once in ${file}: ${failure_text(error)}`),
    );
    app.board.set_cap(cap);
  } catch (error) {
    report_cap_failure(app, error);
  }
}

function report_cap_failure(app: ErrorLines, error: unknown): void {
  app.report_error(`Could not read how many agents run at once: ${failure_text(error)}`);
}

/** The reads of start-up that wait for nothing and for each other. */
async function start_up_batch(app: WindowStore & ErrorLines & Prerequisites & Notices & ShownSettings & StartUpFacts & OwnedParts): Promise<void> {
  const { store } = app;
  await Promise.all([
    install_agent_files(store.root).catch((error) => app.report_error(`Could not install the agent scripts: ${failure_text(error)}`)),
    app.run_prerequisite_check(false),
    quietly(Promise.all([billing_env(), store.settings.get_pass_levers()]).then(([names, on]) => app.billing_read(names, on))),
    quietly(store.settings.get_notify().then((notify) => app.notify_changed(notify))),
    quietly(Promise.all([version(), bundle_kind()]).then(([v, kind]) => app.version_read(v, kind))),
    app.updates.check_at_start(),
  ]);
}

/** The capture shortcut's accelerator and the panel's saved size; unreadable ones are left unset. */
async function read_capture_settings(app: WindowStore & ShownSettings): Promise<void> {
  const { settings } = app.store;
  await Promise.all([
    quietly(settings.get_file_anywhere().then((file_anywhere) => app.file_anywhere_changed(file_anywhere))),
    quietly(settings.get_panel_size().then((panel_size) => app.panel_size_changed(panel_size))),
  ]);
}

/** Settles once the project the start-up opened has its board read and drawn (or could not read it), or at once when it opened none. */
async function first_board_shown(app: WindowBoard): Promise<void> {
  await app.board.open_session()?.until_loaded().catch(() => undefined);
  await next_frame();
}

function next_frame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, FRAME_WAIT_MS);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      // After the frame is drawn rather than before it.
      setTimeout(resolve, 0);
    });
  });
}

/** A read whose failure leaves its setting unset. */
function quietly<T>(read: Promise<T>): Promise<T | undefined> {
  return read.catch(() => undefined);
}

/** Remembers the zoom and applies it to the window's webview; a failure is not reported. */
export function apply_zoom(app: ShownSettings, zoom: number): void {
  app.zoom_changed(zoom);
  apply_webview_zoom(zoom).catch(() => undefined);
}

/** Sessions are counted again when the window regains focus and whenever one-shot turns change. */
function listen_to_the_machine(app: WindowBoard & ErrorLines & StartUpFacts & Prerequisites & ChromeState<"problems" | "checking">): () => void {
  const refresh = () =>
    poll_sessions(app.board).catch((error) =>
      app.report_error(`Could not ask the session host which sessions are running: ${failure_text(error)}`),
    );
  const on_focus = () => {
    app.focused = true;
    void refresh();
    recheck_on_focus(app);
  };
  const on_blur = () => {
    app.focused = false;
  };
  window.addEventListener("focus", on_focus);
  window.addEventListener("blur", on_blur);
  const stop_turns = on_turns_changed(() => void refresh());
  const stop_quiet = on_agent_quiet((news) => apply_agent_quiet(app.board, news));
  return () => {
    stop_quiet();
    window.removeEventListener("focus", on_focus);
    window.removeEventListener("blur", on_blur);
    stop_turns();
  };
}

/** While problems are shown, a regained focus checks again, unless a check runs or one ended within 500 ms. */
const RECHECK_GUARD_MS = 500;

function recheck_on_focus(app: Prerequisites & ChromeState<"problems" | "checking">): void {
  const { problems, checking } = app.snapshot();
  if (problems.length === 0 || checking || Date.now() - app.check_ended < RECHECK_GUARD_MS) return;
  void app.run_prerequisite_check(false);
}
