/** Which tab of the card pane shows: the card's default, and the tabs a card offers. */

import type { Task } from "../../store/board-types";
import { has_run } from "../board";

export type PaneTab = "task" | "files" | "terminal";

/** A card that never ran opens on Task; a working agent on Terminal; otherwise its column decides. */
export function default_tab(card: Task, working: boolean): PaneTab {
  if (!has_run(card)) return "task";
  if (working) return "terminal";
  if (card.column === "development") return "terminal";
  if (card.column === "review") return "files";
  return "task";
}

/** Only the Task tab until the card first runs. */
export function offered_tabs(card: Task | undefined): PaneTab[] {
  return card && has_run(card) ? ["task", "files", "terminal"] : ["task"];
}

export const TAB_LABELS: Readonly<Record<PaneTab, string>> = { task: "Task", files: "Files", terminal: "Terminal" };

/** The tab shown: the remembered one when the card offers it, else Task (the remembered one stays). */
export function shown_tab(remembered: PaneTab, card: Task | undefined): PaneTab {
  return offered_tabs(card).includes(remembered) ? remembered : "task";
}
