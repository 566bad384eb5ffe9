/** The stores beside the boards that operations read and write. */

import type { AppStore } from "../../../store/app-store";
import type { EventChain } from "../events/event-chain";
import type { LiveStore } from "../live/live-store";
import type { WorktreeLists } from "../live/worktree-lists";

/** The window's state files: other projects' stored boards, the settings. */
export interface WithStore {
  readonly store: AppStore;
}

/** The live state of every project's cards. */
export interface WithLive {
  readonly live: LiveStore;
}

/** The repositories' worktree listings, kept while git's records of them stand. */
export interface WithWorktreeLists {
  readonly worktree_lists: WorktreeLists;
}

/** The one chain of event-log operations, and the handlers of log lines in flight. */
export interface LogReading {
  readonly events: EventChain;
  /** Remembers a handler of log lines until it ends. */
  track_log_handler(run: Promise<unknown>): void;
  /** Resolves once every handler of log lines started so far has ended. */
  log_handlers_idle(): Promise<void>;
}
