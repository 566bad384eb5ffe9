import type { PanelSize } from "../../backend/desktop";
import { failure_text } from "../../bridge/transport";
import type { AppStore } from "../../store/app-store";
import type { AgentKind, Task } from "../../store/board-types";
import { save_project, type Project } from "../../store/projects";
import { Controller } from "../../ui/controller";
import { BoardController, type BoardChrome, type DoneRefusal, type NeedNotice } from "../board";
import { CardPaneController } from "../card";
import { blocking_problems, PrerequisiteChecker, problems_text } from "../settings";
import { UpdateController } from "../update";
import { AssistantController, assistant_extensions, introduce_assistant } from "../assistant";
import { assistant_loans } from "./assistant-loans";
import { chrome_alone, type ChromeExtensions } from "./chrome-extensions";
import * as errors from "./error-lines";
import { notify_need } from "./need-notice";
import { QuitFlow } from "./quit/quit-flow";
import * as toasts from "./toasts";
import { review_anchoring } from "../review";
import type {
  AppSnapshot,
  CaptureBinding,
  ConfigurationSheet,
  ErrorLines,
  InitialiseNotice,
  Notices,
  OpenMenu,
  OwnedParts,
  PreferredAgent,
  Prerequisites,
  ProjectFacts,
  Quitting,
  ShownSettings,
  StartUpFacts,
  TabBar,
  UpdateRow,
  WindowBoard,
  WindowExtensions,
  WindowStore,
} from "./window-core";

/**
 * The main window's shared state around the board: notices, error lines and toasts, the
 * settings read at start-up, the tabs, the problems of the last prerequisite check. It owns
 * the window's board controller and is the chrome that board reports through; the window's
 * operations reach it through the roles of window-core.ts.
 */
export class AppController
  extends Controller<AppSnapshot>
  implements
    BoardChrome,
    WindowBoard,
    WindowStore,
    ErrorLines,
    TabBar,
    ShownSettings,
    Notices,
    UpdateRow,
    ProjectFacts,
    ConfigurationSheet,
    Prerequisites,
    PreferredAgent,
    StartUpFacts,
    WindowExtensions,
    Quitting,
    OwnedParts
{
  readonly board: BoardController;
  /** What the window keeps for its card pane. */
  readonly pane = new CardPaneController();
  readonly checker = new PrerequisiteChecker();
  readonly assistant: AssistantController;
  /** When the last prerequisite check ended, in milliseconds. */
  check_ended = 0;
  /** The window has the keyboard focus (notifications are not raised then). */
  focused = true;
  /** When this window started, in seconds: lines older than that raise no notification. */
  readonly started_at = Date.now() / 1000;
  /** The release on offer and its install, which asks the quit flow's question first. */
  readonly updates = new UpdateController({
    confirm_if_working: (texts) => this.quit_flow.confirm_if_working(texts),
    report_error: (text) => this.report_error(text),
  });
  extensions: ChromeExtensions = { ...chrome_alone(), check_for_update: () => this.updates.manual_update_check() };
  /** How the application ends; the self-update asks its question too. */
  readonly quit_flow = new QuitFlow(this);

  constructor(readonly store: AppStore) {
    super({
      errors: errors.no_errors(),
      toasts: toasts.no_toasts(),
      done_refusal: undefined,
      initialise_notice: undefined,
      problems: [],
      checking: false,
      billing_names: undefined,
      pass_levers: false,
      notify: true,
      file_anywhere: "",
      capture_binding: undefined,
      panel_size: null,
      zoom: 1,
      version: "",
      install_kind: null,
      open_tabs: [],
      trusted: undefined,
      branches: {},
      initials: "",
      menu: undefined,
      update_check: "idle",
      opening: true,
      configuring: undefined,
    });
    store.boards.report_problem = (text, card) => this.report_error(text, card);
    this.board = new BoardController(store, this);
    this.board.extensions = { ...this.board.extensions, ...review_anchoring(store.root) };
    const host = { root: store.root, agent_problem: (agent: AgentKind) => this.checker.check_agent_login(agent), default_agent: () => this.preferred_agent() };
    this.assistant = new AssistantController(this.board, this, host, assistant_loans(this));
    this.board.extensions = { ...this.board.extensions, ...assistant_extensions(this.assistant) };
    this.extensions = { ...this.extensions, introduce_assistant: (project, text) => introduce_assistant(this.assistant, project, text) };
  }

  /** Changes part of the snapshot; callers outside go through the intents below. */
  private set(change: Partial<AppSnapshot>): void {
    this.update((state) => ({ ...state, ...change }));
  }

  // The start-up's facts.

  opening_ended(): void {
    this.set({ opening: false });
  }

  version_read(version: string, install_kind: string | null): void {
    this.set({ version, install_kind });
  }

  // The tabs and the settings shown.

  open_tabs_changed(open_tabs: readonly string[]): void {
    this.set({ open_tabs });
  }

  notify_changed(notify: boolean): void {
    this.set({ notify });
  }

  file_anywhere_changed(file_anywhere: string): void {
    this.set({ file_anywhere });
  }

  capture_binding_changed(capture_binding: CaptureBinding | undefined): void {
    this.set({ capture_binding });
  }

  pass_levers_changed(pass_levers: boolean): void {
    this.set({ pass_levers });
  }

  panel_size_changed(panel_size: PanelSize | null): void {
    this.set({ panel_size });
  }

  zoom_changed(zoom: number): void {
    this.set({ zoom });
  }

  // What follows the open project.

  trusted_folders_read(trusted: ReadonlySet<string>): void {
    this.set({ trusted });
  }

  branches_read(branches: Readonly<Record<string, readonly string[]>>, initials: string): void {
    this.set({ branches, initials });
  }

  // Error lines and toasts.

  report_error(text: string, card?: string): void {
    const title_of = (id: string) => this.board.snapshot().board.tasks.find((known: Task) => known.id === id)?.title;
    this.update((state) => ({ ...state, errors: errors.report_error(state.errors, text, card, title_of) }));
  }

  dismiss_error(id: number): void {
    this.update((state) => ({ ...state, errors: errors.dismiss_error(state.errors, id) }));
  }

  clear_card_errors(card: string): void {
    this.update((state) => ({ ...state, errors: errors.clear_card_errors(state.errors, card) }));
  }

  clear_proposal_errors(): void {
    this.update((state) => ({ ...state, errors: errors.clear_proposal_errors(state.errors) }));
  }

  clear_errors(): void {
    this.update((state) => ({ ...state, errors: errors.clear_errors(state.errors) }));
  }

  add_toast(action: string, reply: string, unique: boolean): void {
    this.update((state) => ({ ...state, toasts: toasts.add_toast(state.toasts, action, reply, unique) }));
  }

  dismiss_toast(id: number): void {
    this.update((state) => ({ ...state, toasts: toasts.dismiss_toast(state.toasts, id) }));
  }

  clear_transient_view(): void {
    this.update((state) => ({
      ...state,
      errors: errors.clear_errors(state.errors),
      toasts: toasts.clear_toasts(state.toasts),
      menu: undefined,
    }));
  }

  // Menus.

  /** Opens that menu, closing the others, or closes it when it is open. */
  toggle_menu(menu: OpenMenu): void {
    this.update((state) => ({ ...state, menu: state.menu === menu ? undefined : menu }));
  }

  close_menus(): void {
    this.update((state) => (state.menu === undefined ? state : { ...state, menu: undefined }));
  }

  // The update row of the application menu.

  update_check_started(): void {
    this.set({ update_check: "checking" });
  }

  update_check_answered(found: boolean): void {
    this.set({ update_check: found ? "idle" : "current" });
  }

  update_check_failed(): void {
    this.set({ update_check: "idle" });
  }

  up_to_date_faded(): void {
    this.update((state) => (state.update_check === "current" ? { ...state, update_check: "idle" } : state));
  }

  // Notices.

  show_initialise_notice(notice: InitialiseNotice): void {
    this.set({ initialise_notice: notice });
  }

  dismiss_initialise_notice(): void {
    this.set({ initialise_notice: undefined });
  }

  billing_read(billing_names: readonly string[], pass_levers: boolean): void {
    this.set({ billing_names, pass_levers });
  }

  set_done_refusal(refusal: DoneRefusal | undefined): void {
    this.set({ done_refusal: refusal });
  }

  // Prerequisites.

  async start_refusal(agent: AgentKind | undefined): Promise<string | undefined> {
    const problems = await this.checker.check_prerequisites(agent);
    this.set({ problems });
    const blocking = blocking_problems(problems);
    return blocking.length > 0 ? problems_text(blocking) : undefined;
  }

  preferred_agent(): AgentKind {
    return this.checker.preferred_agent();
  }

  /** The window's check for no particular agent; a failure keeps the problems shown and is reported. */
  async run_prerequisite_check(readopt: boolean): Promise<void> {
    this.set({ checking: true });
    try {
      this.set({ problems: await this.checker.check_prerequisites(undefined, { readopt }) });
    } catch (error) {
      this.report_error(`Could not check what Varnok needs: ${failure_text(error)}`);
    } finally {
      this.check_ended = Date.now();
      this.set({ checking: false });
    }
  }

  // The project configuration.

  /** Opens the configuration sheet of a project, with or without a tab; the open menu closes. */
  open_configuration(project: Project): void {
    this.update((state) => ({ ...state, configuring: project, menu: undefined }));
  }

  close_configuration(): void {
    this.set({ configuring: undefined });
  }

  /**
   * The window's one way to store a changed project: the record is written first; once it is
   * stored, the configuration sheet closes and the window takes the record (tab, title, board).
   * A failed write rejects and changes nothing, so an open sheet keeps its edits.
   */
  async replace_project(project: Project): Promise<void> {
    await save_project(this.store.root, project);
    this.close_configuration();
    this.board.replace_project(project);
  }

  // Notifications.

  notify_need(need: NeedNotice, at_seconds: number, project: Project, card: Task, blocked_by?: string): void {
    const { notify } = this.snapshot();
    if (!notify || at_seconds < this.started_at || this.focused) return;
    notify_need(need, project, card, blocked_by).catch(() => undefined);
  }
}
