/** What the card pane's Terminal tab holds, the first that applies. */

import type { RunsByAction, Task } from "../../store/board-types";
import type { LiveTaskState } from "../board";
import type { ShownWindow } from "./card-pane-controller";

export type PlaceholderButton = "Unarchive" | "Reopen" | "Resume session";

export type TerminalBody =
  | { kind: "window"; window: ShownWindow }
  | { kind: "session" }
  | { kind: "placeholder"; text: string; button?: PlaceholderButton; composer: boolean };

export function terminal_body(card: Task | undefined, live: LiveTaskState, shown: ShownWindow | undefined): TerminalBody {
  if (shown) return { kind: "window", window: shown };
  if (!card) return { kind: "placeholder", text: "Pick a card on the board.", composer: false };
  if (live.session) return { kind: "session" };
  if (card.archivedAt) {
    return { kind: "placeholder", text: "This task is archived. Done does not draw it. Unarchive it to put it back in the column.", button: "Unarchive", composer: false };
  }
  if (!card.started) {
    return {
      kind: "placeholder",
      text: "This task landed. Its worktrees were removed. Reopen it to restore the branch and resume the conversation.",
      button: "Reopen",
      composer: false,
    };
  }
  return {
    kind: "placeholder",
    text: "This session stopped. Resume it to continue the conversation.",
    button: "Resume session",
    composer: card.column === "development" || card.column === "review",
  };
}

/** The error of the first run record whose window is this one, if it has one. */
export function run_error(runs: RunsByAction | undefined, window: string): string | undefined {
  for (const by_repo of Object.values(runs ?? {})) {
    for (const record of Object.values(by_repo)) {
      if (record.window === window) return record.error;
    }
  }
  return undefined;
}
