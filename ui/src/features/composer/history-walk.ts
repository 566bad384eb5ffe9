/** Walking back through the person's earlier messages in a text area with the arrow keys. */

export interface WalkState {
  /** The earlier message shown, or undefined when not walking. */
  index: number | undefined;
  /** What stood in the text area when the walk began. */
  saved: string;
}

export const NOT_WALKING: WalkState = { index: undefined, saved: "" };

export interface WalkKey {
  key: string;
  metaKey: boolean;
  altKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
}

export interface TextAreaFacts {
  text: string;
  selection_start: number;
  selection_end: number;
}

/** A handled key: its default is prevented, the text replaced and the caret put at its end. */
export type WalkStep = { handled: false } | { handled: true; state: WalkState; text: string };

const NOT_HANDLED: WalkStep = { handled: false };

function on_first_line(area: TextAreaFacts): boolean {
  return !area.text.slice(0, area.selection_start).includes("\n");
}

function on_last_line(area: TextAreaFacts): boolean {
  return !area.text.slice(area.selection_end).includes("\n");
}

/** ArrowUp on the first line steps to an older message, ArrowDown on the last line to a newer one, then back to the saved text. */
export function history_walk(state: WalkState, said: readonly string[], key: WalkKey, area: TextAreaFacts): WalkStep {
  if (key.metaKey || key.altKey || key.ctrlKey || key.shiftKey) return NOT_HANDLED;
  const up = key.key === "ArrowUp";
  if (up ? !on_first_line(area) : key.key !== "ArrowDown" || !on_last_line(area)) return NOT_HANDLED;
  const current = state.index ?? said.length;
  const next = Math.min(current + (up ? -1 : 1), said.length);
  if (next < 0 || (next === said.length && current === said.length)) return NOT_HANDLED;
  const saved = state.index === undefined ? area.text : state.saved;
  if (next === said.length) return { handled: true, state: { index: undefined, saved }, text: saved };
  return { handled: true, state: { index: next, saved }, text: said[next] };
}

/** Ends the walk; the saved text is replaced when the next walk begins. */
export function leave_walk(state: WalkState): WalkState {
  return { ...state, index: undefined };
}
