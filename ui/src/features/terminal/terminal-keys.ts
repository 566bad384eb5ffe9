/** Keys the terminal view takes from the widget. */

/** What the agents read as a line break that does not submit: ESC then CR. */
export const SHIFT_ENTER_SEQUENCE = "\x1b\r";

export interface TerminalKeyEvent {
  type: string;
  key: string;
  shiftKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
}

/**
 * Whether the widget handles the event, and what the view itself sends for it: Shift+Enter
 * is the view's on every event, and its key-down sends ESC CR.
 */
export function terminal_key(event: TerminalKeyEvent): { widget: boolean; send?: string } {
  const shift_enter = event.key === "Enter" && event.shiftKey && !event.ctrlKey && !event.altKey && !event.metaKey;
  if (!shift_enter) return { widget: true };
  return event.type === "keydown" ? { widget: false, send: SHIFT_ENTER_SEQUENCE } : { widget: false };
}
