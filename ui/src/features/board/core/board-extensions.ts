/**
 * What other features add to the board's operations: actions run on a card's arrival, the
 * windows and deaths of runs, review comments and the project assistant's hand-over and
 * checkouts. Each has a default that does what the board can do
 * without that feature; the feature replaces it when the window is put together.
 */

import type { Board, Task } from "../../../store/board-types";
import type { Action, Project } from "../../../store/projects";

/** The "died" line the session host appends when a window of a card's session ends. */
export interface DiedEvent {
  window: string;
  pane: string;
  status: string;
  signal: string;
}

/** The died event of a log line's "varnok" object, its fields as text. */
export function died_event(event: Readonly<Record<string, unknown>>): DiedEvent {
  const text = (value: unknown) => (typeof value === "string" ? value : "");
  return { window: text(event.window), pane: text(event.pane), status: text(event.status), signal: text(event.signal) };
}

/** Where a review comment hangs in the card's diff. */
export interface CommentAnchor {
  changeKey: string;
  line?: number;
  context?: string;
}

export interface BoardExtensions {
  /** Runs a column's arrival action for a card; rejects with the run's failure. */
  run_arrival(project: Project, card: Task, action: Action): Promise<void>;
  /** A "window" line of a prompt action's turn: opens the command window it names. */
  open_requested_window(project: Project, card: Task, request: { name: string; command: string }): Promise<void>;
  /** A "died" line of a run's command window (not the card's agent), with the line's time in Unix seconds. */
  record_run_death(project: Project, card: Task | undefined, died: DiedEvent, at: number): Promise<void>;
  /** Finds where an agent's review comment hangs in the card's diff; undefined when it cannot be placed. */
  anchor_comment(project: Project, card: Task, at: { repo: string; file: string; context: string; line: number }): Promise<CommentAnchor | undefined>;
  /**
   * A project-row prompt: puts the text (the action's prompt, its params filled in) to the
   * project assistant and answers its reply once it has answered, or why it could not be asked.
   */
  ask_assistant(project: Project, action: Action, text: string, say: (line: string) => void): Promise<{ reply?: string; error?: string }>;
  /** Hands over the project assistant of the project being left; answers whether a turn was lost. */
  release_assistant(leaving: Project): Promise<boolean>;
  /** Moves the project assistant's checkouts to their repos' default branches; rejects with the failure. */
  refresh_assistant_checkouts(project: Project): Promise<void>;
  /** Drops the assistant session ids of a board that belong to another project; answers the board. */
  drop_foreign_assistant_sessions(project: Project, board: Board): Promise<Board>;
  /** Answers every open ask of the open project's assistant with the text. */
  answer_open_asks(text: string): void;
  /** Forgets a project's assistant conversation and ends its agent process. */
  drop_assistant(project_id: string): void;
}

/** The board on its own: no action runs, no merge queue, no assistant. */
export function board_alone(): BoardExtensions {
  return {
    run_arrival: async (_project, _card, action) => {
      throw new Error(`running ${action.name} is not available in this build yet`);
    },
    open_requested_window: async (_project, _card, request) => {
      throw new Error(`Could not start ${request.command}: command windows of turns are not available in this build yet.`);
    },
    record_run_death: async () => undefined,
    anchor_comment: async () => undefined,
    ask_assistant: async (_project, action) => ({ error: `${action.name} asks the project assistant, which is not available in this build yet.` }),
    release_assistant: async () => false,
    refresh_assistant_checkouts: async () => undefined,
    drop_foreign_assistant_sessions: async (_project, board) => board,
    answer_open_asks: () => undefined,
    drop_assistant: () => undefined,
  };
}

/** The window puts the other features' extensions in when it is put together; operations only call them. */
export interface WithExtensions {
  extensions: BoardExtensions;
}
