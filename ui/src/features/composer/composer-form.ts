/** The composer's two forms and what its keys do. */

import type { SubState } from "../../store/events/hooks";
import { accelerator_symbols } from "../../ui/key-hints";
import type { WalkKey } from "./history-walk";

/** "send" when the message goes at once (no session, or an idle agent), "queue" when it waits for the next turn. */
export type ComposerForm = "send" | "queue";

export function composer_form(running: boolean, sub: SubState | undefined): ComposerForm {
  return !running || sub === "idle" ? "send" : "queue";
}

export function composer_placeholder(form: ComposerForm): string {
  return form === "send" ? "Send a message…" : "Queue a message for the next turn…";
}

export function composer_hint(form: ComposerForm, running: boolean): string {
  return `${accelerator_symbols("Enter")} ${form}${running ? ` · ${accelerator_symbols("Control+C")} interrupt` : ""}`;
}

/** What a key does before the history walk sees it: "copy" lets a selection's copy go ahead and nothing else. */
export type ComposerKey = "submit" | "interrupt" | "copy" | "other";

export function composer_key(key: WalkKey, running: boolean, has_selection: boolean): ComposerKey {
  if (key.key === "Enter" && !key.shiftKey) return "submit";
  if (running && key.key === "c" && key.ctrlKey && !key.metaKey && !key.altKey) return has_selection ? "copy" : "interrupt";
  if (running && key.key === "Escape") return "interrupt";
  return "other";
}
