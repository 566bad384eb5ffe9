/** What the board says when a card's agent died. */

import { last_output_lines } from "./last-lines";

// Signals that end an agent on purpose (an interrupt, a stop, a closed terminal): no death to tell.
const QUIET_SIGNALS = ["int", "term", "hup"];

const LOST_CONVERSATION = "No conversation found with session ID";

function how_it_ended(status: string, signal: string): string {
  if (status !== "") return `exited ${status}`;
  return `died (${signal !== "" ? signal : "no status"})`;
}

/**
 * The death text of a died line for the agent's window, from its exit status, its signal's
 * lower-case name ("kill", "segv", …; the status is "" then) and the pane's captured output;
 * none for a clean exit or an ending asked for.
 */
export function agent_death_text(status: string, signal: string, captured: string): string | undefined {
  if (status === "0" || QUIET_SIGNALS.includes(signal)) return undefined;
  let text = `The agent ${how_it_ended(status, signal)}.`;
  if (captured.includes(LOST_CONVERSATION)) {
    text += " Its conversation is gone. The next start takes the card's last good one, or begins a fresh conversation.";
  }
  return `${text}\n${last_output_lines(captured) || "It printed nothing."}`;
}
