/** The card menu "This card": which items a card offers, and what deleting or resetting it forces. */

import type { Task } from "../../../store/board-types";
import type { LiveTaskState } from "../live/live-record";
import { merge_progress } from "../merge/merge-values";
import { has_run } from "../waits";

export type CardMenuKind = "delete" | "reset" | "stop" | "unarchive" | "send-back";

export interface CardMenuItem {
  kind: CardMenuKind;
  label: string;
  /** A two-step item: the first press arms it, showing this label and the note; the second acts. */
  armed?: { label: string; note: string };
  disabled?: boolean;
  title?: string;
}

/** "a, b and c". */
function listed(items: readonly string[]): string {
  if (items.length <= 1) return items.join("");
  return `${items.slice(0, -1).join(", ")} and ${items[items.length - 1]}`;
}

/** What a delete or reset of a card that ran but is not started takes with it. */
function what_it_takes(card: Task): string {
  const items = ["its event log", "its hook file", "its review comments"];
  if (Object.keys(card.landedByRepo ?? {}).length > 0) items.push("the diff it landed");
  if (card.branch && merge_progress(card).remaining.length > 0) items.push(`${card.branch} with every commit not merged or pushed`);
  return listed(items);
}

const BACK_TO_BACKLOG = " It goes back to the top of Backlog, unstarted.";

function forces(card: Task, lead: string): string {
  const branch = card.branch ?? "its branch";
  return `${lead} Forces the rest: its worktree with any uncommitted work, ${branch} with every commit not merged or pushed, its event log, its hook file and its review comments.`;
}

export function delete_note(card: Task): string {
  if (card.started) return forces(card, "Removes the card and kills its session.");
  if (has_run(card)) return `Removes the card. Takes ${what_it_takes(card)}.`;
  return "Removes the card. It never ran, so there is nothing else.";
}

/** The warning before a reset; the menu offers a reset only for a card that has run, the assistant may propose one for any. */
export function reset_note(card: Task): string {
  if (card.started) return forces(card, "Keeps the card and kills its session.") + BACK_TO_BACKLOG;
  if (has_run(card)) return `Keeps the card. Takes ${what_it_takes(card)}.${BACK_TO_BACKLOG}`;
  return "It never ran, so there is nothing to reset.";
}

export function card_menu_items(card: Task, live: LiveTaskState, taken_over: boolean): CardMenuItem[] {
  const items: CardMenuItem[] = [{ kind: "delete", label: "Delete task", armed: { label: "Delete — no undo", note: delete_note(card) } }];
  if (has_run(card)) items.push({ kind: "reset", label: "Reset task", armed: { label: "Reset — no undo", note: reset_note(card) } });
  if (live.session && card.column !== "development") {
    items.push({ kind: "stop", label: "Stop agent", title: "Ends the session and leaves the card here. Resume brings the conversation back." });
  }
  if (card.archivedAt) items.push({ kind: "unarchive", label: "Unarchive" });
  if (card.started && taken_over) {
    const working = live.sub === "working";
    items.push({
      kind: "send-back",
      label: "Send back to the card",
      disabled: working,
      ...(working ? { title: "The agent is still working. Interrupt it first." } : {}),
    });
  }
  return items;
}
