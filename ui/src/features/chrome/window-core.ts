/**
 * What the window's operations use of the window: its snapshot, and one role per part of it.
 * `AppController` implements every role; each operation takes only the roles it uses, so none
 * of them imports the controller.
 */

import type { PanelSize } from "../../backend/desktop";
import type { AppStore } from "../../store/app-store";
import type { AgentKind } from "../../store/board-types";
import type { Project } from "../../store/projects";
import type { AssistantController } from "../assistant";
import type { BoardController, DoneRefusal } from "../board";
import type { BindReason } from "../capture";
import type { CardPaneController } from "../card";
import type { Problem } from "../settings";
import type { UpdateController } from "../update";
import type { ChromeExtensions } from "./chrome-extensions";
import type { ErrorList } from "./error-lines";
import type { ToastList } from "./toasts";

/** The menus of the tab bar; at most one is open. */
export type OpenMenu = "app" | "project" | "agents";

/** The application menu's update row: idle, a check under way, or just found up to date. */
export type UpdateCheck = "idle" | "checking" | "current";

/** A picked folder that is no usable repository yet, and the git command that would make it one. */
export interface InitialiseNotice {
  path: string;
  problem: string;
  fix: string;
}

export interface CaptureBinding {
  command: string;
  why: BindReason;
}

export interface AppSnapshot {
  errors: ErrorList;
  toasts: ToastList;
  done_refusal: DoneRefusal | undefined;
  /** The offer to initialise a picked folder that is no repository yet. */
  initialise_notice: InitialiseNotice | undefined;
  problems: readonly Problem[];
  /** A prerequisite check runs. */
  checking: boolean;
  /** The provider variables set in the application's environment; undefined until read. */
  billing_names: readonly string[] | undefined;
  pass_levers: boolean;
  notify: boolean;
  file_anywhere: string;
  /** Where the desktop would not take the shortcut though no other program holds it: the command to bind in its keyboard settings instead, and why. */
  capture_binding: CaptureBinding | undefined;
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
  menu: OpenMenu | undefined;
  update_check: UpdateCheck;
  /** The start-up has not yet opened a project or found there is none. */
  opening: boolean;
  /** The project whose configuration sheet is open. */
  configuring: Project | undefined;
}

/** The parts of the window's snapshot an operation reads (the keys it names), and its changes. */
export interface ChromeState<K extends keyof AppSnapshot> {
  snapshot(): Pick<AppSnapshot, K>;
  subscribe(listener: () => void): () => void;
}

/** The board the window holds. */
export interface WindowBoard {
  readonly board: BoardController;
}

/** The window's data layer: the state root, the board files, the settings. */
export interface WindowStore {
  readonly store: AppStore;
}

/** The error lines above the board. */
export interface ErrorLines {
  report_error(text: string, card?: string): void;
  clear_card_errors(card: string): void;
}

/** The project tabs. */
export interface TabBar {
  open_tabs_changed(tabs: readonly string[]): void;
}

/** The settings the window acts on, shown as read at start-up or once saved. */
export interface ShownSettings {
  notify_changed(on: boolean): void;
  file_anywhere_changed(accelerator: string): void;
  /** The command to bind instead where the desktop would not take the shortcut; undefined once it took it. */
  capture_binding_changed(binding: CaptureBinding | undefined): void;
  pass_levers_changed(on: boolean): void;
  panel_size_changed(size: PanelSize | null): void;
  zoom_changed(zoom: number): void;
}

/** The notices above the board. */
export interface Notices {
  set_done_refusal(refusal: DoneRefusal | undefined): void;
  show_initialise_notice(notice: InitialiseNotice): void;
  dismiss_initialise_notice(): void;
  /** The provider variables the application's environment sets, and whether they reach the agents. */
  billing_read(names: readonly string[], pass_levers: boolean): void;
}

/** The application menu's update row. */
export interface UpdateRow {
  update_check_started(): void;
  /** A release found shows its notice; none shows "Up to date" for a while. */
  update_check_answered(found: boolean): void;
  update_check_failed(): void;
  /** "Up to date" has shown long enough. */
  up_to_date_faded(): void;
}

/** What follows the open project: the folders Claude Code trusts, the repos' branches. */
export interface ProjectFacts {
  trusted_folders_read(trusted: ReadonlySet<string>): void;
  /** Each repo's branches by repo name, and the initials of the first repo's git user. */
  branches_read(branches: Readonly<Record<string, readonly string[]>>, initials: string): void;
}

/** The project configuration sheet. */
export interface ConfigurationSheet {
  close_configuration(): void;
  /** Stores a changed project record; the sheet closes once it is stored. */
  replace_project(project: Project): Promise<void>;
}

/** The window's check of what the agents need. */
export interface Prerequisites {
  /** When the last check ended, in milliseconds. */
  readonly check_ended: number;
  run_prerequisite_check(readopt: boolean): Promise<void>;
}

/** The agent a new card gets when it names none: the one the last check found usable. */
export interface PreferredAgent {
  preferred_agent(): AgentKind;
}

/** What the start-up finds out about the window itself. */
export interface StartUpFacts {
  /** The start-up has opened a project or found there is none. */
  opening_ended(): void;
  version_read(version: string, install_kind: string | null): void;
  /** The window has the keyboard focus (notifications are not raised then). */
  focused: boolean;
}

/** What other features add to the chrome. */
export interface WindowExtensions {
  readonly extensions: ChromeExtensions;
}

/** How the application ends. */
export interface Quitting {
  readonly quit_flow: {
    /** Listens to the tray's quit items; answers how to stop. */
    start(): () => void;
    /** Quits, asking first while agents work. */
    quit_asking(): void;
  };
}

/** What the window owns beside its board, which the start-up sets going. */
export interface OwnedParts {
  readonly pane: CardPaneController;
  readonly assistant: AssistantController;
  readonly updates: UpdateController;
}
