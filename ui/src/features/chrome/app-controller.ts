import type { PanelSize } from "../../backend/desktop";
import { failure_text } from "../../bridge/transport";
import type { AppStore } from "../../store/app-store";
import type { AgentKind, Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import { Controller } from "../../ui/controller";
import { BoardController, type BoardChrome, type DoneRefusal, type NeedNotice } from "../board";
import { PrerequisiteChecker, type Problem } from "../settings";
import { AssistantController, assistant_extensions } from "../assistant";
import { assistant_loans } from "./assistant-loans";
import * as errors from "./error-lines";
import { notify_need } from "./need-notice";
import * as toasts from "./toasts";

export interface AppSnapshot {
  errors: errors.ErrorList;
  toasts: toasts.ToastList;
  done_refusal: DoneRefusal | undefined;
  problems: readonly Problem[];
  /** A prerequisite check runs. */
  checking: boolean;
  /** The provider variables set in the application's environment; undefined until read. */
  billing_names: readonly string[] | undefined;
  pass_levers: boolean;
  notify: boolean;
  file_anywhere: string;
  panel_size: PanelSize | null;
  zoom: number;
  version: string;
  install_kind: string | null;
  /** The open tabs' project ids, first tab first. */
  open_tabs: readonly string[];
  /** The folders Claude Code trusts; undefined while unread. */
  trusted: ReadonlySet<string> | undefined;
  branches: Readonly<Record<string, readonly string[]>>;
  initials: string;
}

/**
 * The main window's shared state around the board: notices, error lines and toasts, the
 * settings read at start-up, the tabs, the problems of the last prerequisite check. It owns
 * the window's board controller and is the chrome that board reports through.
 */
export class AppController extends Controller<AppSnapshot> implements BoardChrome {
  readonly board: BoardController;
  readonly checker = new PrerequisiteChecker();
  readonly assistant: AssistantController;
  /** When the last prerequisite check ended, in milliseconds. */
  check_ended = 0;
  /** The window has the keyboard focus (notifications are not raised then). */
  focused = true;
  /** When this window started, in seconds: lines older than that raise no notification. */
  readonly started_at = Date.now() / 1000;

  constructor(readonly store: AppStore) {
    super({
      errors: errors.no_errors(),
      toasts: toasts.no_toasts(),
      done_refusal: undefined,
      problems: [],
      checking: false,
      billing_names: undefined,
      pass_levers: false,
      notify: true,
      file_anywhere: "",
      panel_size: null,
      zoom: 1,
      version: "",
      install_kind: null,
      open_tabs: [],
      trusted: undefined,
      branches: {},
      initials: "",
    });
    this.board = new BoardController(store, this);
    const host = { root: store.root, agent_problem: (agent: AgentKind) => this.checker.check_agent_login(agent), default_agent: () => this.preferred_agent() };
    this.assistant = new AssistantController(this.board, this, host, assistant_loans(this));
    this.board.extensions = { ...this.board.extensions, ...assistant_extensions(this.assistant) };
  }

  /** Changes part of the snapshot. */
  set(change: Partial<AppSnapshot>): void {
    this.update((state) => ({ ...state, ...change }));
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
    this.update((state) => ({ ...state, errors: errors.clear_errors(state.errors), toasts: toasts.clear_toasts(state.toasts) }));
  }

  set_done_refusal(refusal: DoneRefusal | undefined): void {
    this.set({ done_refusal: refusal });
  }

  // Prerequisites.

  async check_prerequisites(agent: AgentKind | undefined): Promise<Problem[]> {
    const problems = await this.checker.check_prerequisites(agent);
    this.set({ problems });
    return problems;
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

  // Notifications.

  notify_need(need: NeedNotice, at_seconds: number, project: Project, card: Task, blocked_by?: string): void {
    const { notify } = this.snapshot();
    if (!notify || at_seconds < this.started_at || this.focused) return;
    notify_need(need, project, card, blocked_by).catch(() => undefined);
  }
}
