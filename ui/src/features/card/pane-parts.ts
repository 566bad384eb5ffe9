/**
 * What other features put into the card pane: the card editor on the Task tab, the diff
 * review on the Files tab, the card menu, the action buttons, and the operations of the head
 * that other features own. A part that is not given leaves its place empty; an operation
 * that is not given fails with a sentence that says so.
 */

import type { ReactNode } from "react";
import type { Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import type { LiveTaskState, ReviewedWork } from "../board";
import type { EditBuffer } from "../review";

export interface EditorPart {
  card: Task;
  project: Project;
  /** The editor tells whether the required fields are complete and how to save its pending changes. */
  report(complete: boolean, save: () => Promise<void>): void;
}

export interface FilesPart {
  card: Task;
  project: Project;
  live: LiveTaskState;
  initials: string;
  settle_stamp: string;
  edit_buffers: Map<string, EditBuffer>;
  /** The diff was read from these commits and worktree trees, one per repo: what Approve records as reviewed. */
  note_reviewed(work: Promise<ReviewedWork>): void;
}

export interface MenuPart {
  card: Task;
  project: Project;
  close(): void;
}

export interface ActionsPart {
  card: Task;
  project: Project;
}

export interface CardPaneParts {
  editor?: (part: EditorPart) => ReactNode;
  files?: (part: FilesPart) => ReactNode;
  menu?: (part: MenuPart) => ReactNode;
  /** The card's action buttons, the form of an action being armed and its live run panel. */
  actions?: (part: ActionsPart) => ReactNode;
}

/** The head's operations that other features own; each shows its own failure. */
export interface CardPaneOperations {
  rebase_card(project: Project, card: Task): Promise<void>;
  branch_and_check_out(project: Project, card: Task): Promise<void>;
}

export function pane_alone(): CardPaneOperations {
  return {
    rebase_card: async () => {
      throw new Error("rebasing a card is not available in this build yet");
    },
    branch_and_check_out: async () => {
      throw new Error("taking a card's branch over is not available in this build yet");
    },
  };
}
