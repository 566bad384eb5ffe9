/** The board as the window shows it: the open project, its board, the selection and the marks the views draw. */

import type { Board } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import type { ProjectSession } from "./project-session";
import type { SelectionSave } from "./selection-save";

export interface BoardSnapshot {
  /** The open project, or none while the start screen shows. */
  project: Project | undefined;
  /** Every project on the machine, by name. */
  projects: readonly Project[];
  /** The open project's board, the latest version written. */
  board: Board;
  /** The open project's opening has caught up with its logs. */
  opened: boolean;
  selected: string | undefined;
  /** The rest of a multi-selection. */
  rest: readonly string[];
  cap: number;
  /** The merge queue is landing cards now. */
  merge_queue_running: boolean;
  /** The card whose merge rows are open; one card's at a time. */
  merge_rows_open: string | undefined;
  /** The selected card's commits were taken over into a plain branch of the person's checkout. */
  taken_over: boolean;
  /** Moves on whenever a card's branch changed under the review pane (a rebase, a settled ask). */
  settle_stamp: number;
}

/** The snapshot, and word of each change to it. */
export interface BoardState {
  snapshot(): BoardSnapshot;
  subscribe(listener: () => void): () => void;
  /** A project's record as this window knows it. */
  project_named(project_id: string): Project | undefined;
}

export interface Selection {
  set_selection_state(selected: string | undefined, rest: readonly string[]): void;
  readonly selection_save: SelectionSave;
}

/** What the card pane shows of the selected card's branch. */
export interface BranchMarks {
  set_taken_over(taken_over: boolean): void;
  /** A card's branch changed under the review pane (a rebase, a settled ask). */
  bump_settle_stamp(): void;
}

/** Which project the window has open. */
export interface SessionSwitch {
  /** Makes a new session the open one; the one it replaces is disposed first. */
  enter(session: ProjectSession): void;
  /** The session's opening has caught up with its logs. */
  mark_opened(session: ProjectSession): void;
}
