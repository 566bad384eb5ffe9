/** What the board asks of the window around it (error lines, toasts, notices, prerequisites). */

import type { AgentKind, Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";

/** The card whose move to Done was refused for uncommitted work, with that work. */
export interface DoneRefusal {
  id: string;
  changes: string;
}

export type NeedNotice = "waiting" | "blocked" | "review";

export interface BoardChrome {
  /** Adds an error line, tied to the card when one is named. */
  report_error(text: string, card?: string): void;
  clear_card_errors(card: string): void;
  add_toast(action: string, reply: string, unique: boolean): void;
  /** Opens (or, with undefined, closes) the Done-refusal notice. */
  set_done_refusal(refusal: DoneRefusal | undefined): void;
  /** A desktop notification of what a card needs, when the person is away from the window. */
  notify_need(need: NeedNotice, at_seconds: number, project: Project, card: Task, blocked_by?: string): void;
  /**
   * Why that agent cannot start now, in the words the window shows, or undefined when it can;
   * the check's problems replace those the window shows.
   */
  start_refusal(agent: AgentKind | undefined): Promise<string | undefined>;
  /** The agent a card that names none starts with. */
  preferred_agent(): AgentKind;
  /** Empties what a project switch leaves behind: error lines, toasts, pickers, a shown run window. */
  clear_transient_view(): void;
}

export interface WithChrome {
  readonly chrome: BoardChrome;
}
