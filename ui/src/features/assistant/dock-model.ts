/** The dock's derived values and rules, apart from its drawing. */

import { accelerator_symbols } from "../../ui/key-hints";
import type { TranscriptEntry } from "../transcript";
import type { ConversationState } from "./conversation";
import { DOCK_MIN_HEIGHT, PANES_MIN_HEIGHT, PANES_ROOM } from "./limits";

export type ShownState = ConversationState | "waiting";

export const EXAMPLES = ["What's waiting on me?", "Split a ticket into cards", "Why hasn't 8f21 landed?"];

export const PLACEHOLDER = "Ask about the board or add work…";
export const REFUSING_PLACEHOLDER = "What should happen instead?";
export const AGENT_PICKER_TITLE =
  "Which agent and model the assistant runs. A running conversation keeps what it started with; the other agent has a conversation of its own.";

export function shown_state(open_proposals: number, state: ConversationState): ShownState {
  return open_proposals > 0 ? "waiting" : state;
}

export function dock_meta(project_name: string, repos: number, content: boolean): string {
  if (!content) return "starts with your first message";
  return `${project_name} · ${repos} repo${repos === 1 ? "" : "s"} read-only`;
}

export function behind_note(behind: number): string | undefined {
  return behind > 0 ? ` board is ${behind} behind this log · retrying` : undefined;
}

export function prompt_hint(working: boolean): string {
  const stop = working ? ` · ${accelerator_symbols("Control+C")} stop` : "";
  return `${accelerator_symbols("Enter")} send${stop} · ${accelerator_symbols("Escape")} collapse`;
}

/** The tallest the open dock is drawn in the height it shares with the panes: they keep their room first. */
function tallest(room: number): number {
  return Math.max(room - PANES_ROOM, DOCK_MIN_HEIGHT);
}

/** How the open dock is drawn: its height, and whether it floats over the panes instead of standing under them. */
export interface DockFit {
  height: number;
  floating: boolean;
}

/**
 * The open dock in the room it shares with the panes above it (from their top to the window's
 * bottom; undefined until measured): its own height while the panes keep their room, less down
 * to its minimum, and while even that would leave the panes less than their minimum, its
 * minimum floating over them.
 */
export function dock_fit(height: number, room: number | undefined): DockFit {
  if (room === undefined) return { height, floating: false };
  const fitted = Math.min(height, tallest(room));
  if (room - fitted >= PANES_MIN_HEIGHT) return { height: fitted, floating: false };
  return { height: Math.min(DOCK_MIN_HEIGHT, room), floating: true };
}

/** The height while the grip is dragged: at least the minimum, and no taller than `dock_fit` draws it. */
export function dragged_height(dock_bottom: number, pointer_y: number, panes_top: number): number {
  return Math.round(Math.min(Math.max(dock_bottom - pointer_y, DOCK_MIN_HEIGHT), tallest(dock_bottom - panes_top)));
}

/** Cmd+J or Ctrl+J, in either case. */
export function is_dock_key(event: { key: string; metaKey: boolean; ctrlKey: boolean }): boolean {
  return event.key.toLowerCase() === "j" && (event.metaKey || event.ctrlKey);
}

/** Ctrl+C interrupts only without Command or Alt and with no text selected. */
export function is_interrupt_key(event: { key: string; metaKey: boolean; ctrlKey: boolean; altKey: boolean }, selected: boolean): boolean {
  return event.ctrlKey && !event.metaKey && !event.altKey && event.key.toLowerCase() === "c" && !selected;
}

/** Adds a "proposal" row for each proposal that has none yet, in the order given. */
export function with_proposal_rows(entries: readonly TranscriptEntry[], ids: readonly string[]): TranscriptEntry[] {
  const have = new Set(entries.flatMap((entry) => (entry.kind === "proposal" ? [entry.id] : [])));
  const added = ids.filter((id) => !have.has(id));
  return added.length === 0 ? [...entries] : [...entries, ...added.map((id) => ({ kind: "proposal" as const, id }))];
}

/** The messages the person sent in the conversation, oldest first, as the history walk takes them. */
export function said_messages(entries: readonly TranscriptEntry[]): string[] {
  return entries.flatMap((entry) => (entry.kind === "user" ? [entry.text] : []));
}
