/** The main window's keys: which key press asks for what. Every intent answered has its default prevented. */

import type { ZoomKey } from "./zoom";

export interface KeyFacts {
  key: string;
  metaKey: boolean;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

export interface KeyContext {
  /** The open tabs' project ids, first tab first. */
  open_tabs: readonly string[];
  open_project: string | undefined;
  known_projects: ReadonlySet<string>;
}

export type KeyIntent =
  | { kind: "new_project" }
  | { kind: "new_card" }
  | { kind: "search" }
  | { kind: "quit" }
  | { kind: "zoom"; key: ZoomKey }
  | { kind: "full_screen" }
  | { kind: "open_tab"; project: string }
  | { kind: "assistant_dock" };

const ZOOM_KEYS: readonly string[] = ["-", "=", "+", "0"] satisfies ZoomKey[];
const TAB_KEY = /^[1-9]$/;

/** The project of the tab a Control+digit names, when it is a known project other than the open one. */
function tab_project(digit: string, context: KeyContext): string | undefined {
  const project = context.open_tabs[Number(digit) - 1];
  if (project === undefined || project === context.open_project || !context.known_projects.has(project)) return undefined;
  return project;
}

/**
 * What a key press asks for, or none when the key keeps its default. The rows are tried in order;
 * modifiers a row does not name are not looked at.
 */
export function key_intent(facts: KeyFacts, context: KeyContext): KeyIntent | undefined {
  const key = facts.key.toLowerCase();
  const command = facts.metaKey || facts.ctrlKey;
  if (key === "n" && command) return facts.shiftKey ? { kind: "new_project" } : { kind: "new_card" };
  if (key === "f" && command) return { kind: "search" };
  // The tray menu's "Quit Varnok" shows this key beside it.
  if (key === "q" && command) return { kind: "quit" };
  // The keypad's plus and minus arrive as "+" and "-" too.
  if (ZOOM_KEYS.includes(facts.key) && command) return { kind: "zoom", key: facts.key as ZoomKey };
  if (facts.key === "F11") return { kind: "full_screen" };
  if (TAB_KEY.test(facts.key) && facts.ctrlKey && !facts.metaKey && !facts.altKey) {
    const project = tab_project(facts.key, context);
    return project === undefined ? undefined : { kind: "open_tab", project };
  }
  if (key === "j" && command) return { kind: "assistant_dock" };
  return undefined;
}
