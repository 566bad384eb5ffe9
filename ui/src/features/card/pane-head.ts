/** The card pane's head: the line under the title and the row of buttons, by the card's state. */

import type { Task } from "../../store/board-types";
import type { CustomColumn } from "../../store/projects";
import { board_columns, column_label, type LiveTaskState } from "../board";
import { ready_comments } from "../review";

export type HeadAction = "rebase" | "branch" | "start" | "review" | "approve" | "next" | "archive";

export interface HeadButton {
  action: HeadAction;
  label: string;
  disabled?: true;
  title?: string;
  /** The column a "next" button moves to. */
  column?: string;
}

export interface HeadFacts {
  custom: readonly CustomColumn[];
  cards: readonly Task[];
  live: LiveTaskState;
  /** The card editor reports the required fields complete. */
  editor_complete: boolean;
}

const BUILT_IN_ROW_COLUMNS = ["backlog", "development", "review"];

/** "<branch> ← <bases>", or nothing for a card without a branch. */
export function branch_line(card: Task): string | undefined {
  if (!card.branch) return undefined;
  return `${card.branch} ← ${[...new Set(Object.values(card.baseByRepo))].join(", ")}`;
}

/** A Done card the Archive button may take out of the column. */
export function is_archivable(card: Task): boolean {
  return card.column === "done" && !card.archivedAt && !card.doneBlocked && Object.keys(card.pushFailedByRepo ?? {}).length === 0;
}

/** The comments a review round would send: open and not resolved. */
function approve_title(card: Task): string | undefined {
  const n = ready_comments(card.draft).length;
  if (n === 0) return undefined;
  return n === 1 ? `${n} comment is not sent. Approving leaves it on the card.` : `${n} comments are not sent. Approving leaves them on the card.`;
}

/** The column after a custom column on the board, or none for a built-in column. */
function next_custom_column(card: Task, facts: HeadFacts): string | undefined {
  if (!facts.custom.some((column) => column.id === card.column)) return undefined;
  const order = board_columns(facts.custom, facts.cards);
  return order[order.indexOf(card.column) + 1];
}

function agent_holds_branch(live: LiveTaskState): boolean {
  return Boolean(live.rebasing) || live.committing !== undefined || live.sub === "working" || live.sub === "waiting";
}

export function head_buttons(card: Task, facts: HeadFacts): HeadButton[] {
  const buttons: HeadButton[] = [];
  if (card.started) {
    buttons.push(
      agent_holds_branch(facts.live)
        ? { action: "rebase", label: "Rebase", disabled: true, title: "The agent has this branch; wait for its turn to end." }
        : { action: "rebase", label: "Rebase" },
      { action: "branch", label: "Branch and check out" },
    );
  }
  if (card.column === "backlog") {
    buttons.push(
      facts.editor_complete
        ? { action: "start", label: "Start" }
        : { action: "start", label: "Start", disabled: true, title: "Complete the required fields on the Task tab first." },
    );
  }
  if (card.column === "development") {
    buttons.push(
      facts.live.sub === "working"
        ? { action: "review", label: "Move to Review", disabled: true, title: "The agent is still working. Interrupt it first." }
        : { action: "review", label: "Move to Review" },
    );
  }
  if (card.column === "review") {
    const title = approve_title(card);
    buttons.push(title ? { action: "approve", label: "Approve", title } : { action: "approve", label: "Approve" });
  }
  const next = next_custom_column(card, facts);
  if (next) buttons.push({ action: "next", label: `Move to ${column_label(next, facts.custom)}`, column: next });
  if (is_archivable(card)) buttons.push({ action: "archive", label: "Archive", title: "Takes this card out of Done. Unarchive puts it back." });
  return buttons;
}

/** Whether the head shows its row of buttons at all. */
export function shows_button_row(card: Task, facts: HeadFacts): boolean {
  return Boolean(card.started) || BUILT_IN_ROW_COLUMNS.includes(card.column) || next_custom_column(card, facts) !== undefined || is_archivable(card);
}

/** "<since>:<count>": changes when the agent settles (idle or waiting since a new time) or a rebase completes. */
export function settle_stamp(live: LiveTaskState, rebases: number): string {
  const since = live.sub === "idle" || live.sub === "waiting" ? String(live.since) : "working";
  return `${since}:${rebases}`;
}
