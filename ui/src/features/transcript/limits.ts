/** Limits of the transcript's readers and rows, each with its reason. */

/** One-line summaries stay short enough to sit beside a tool's name on one row. */
export const ONE_LINE_LIMIT = 120;

/** A followed file is looked at this often even when no change notice came (notices can be missed). */
export const TRANSCRIPT_POLL_MS = 1500;

/** Change notices of a file being written come in bursts; one read per burst is enough. */
export const TRANSCRIPT_WATCH_DEBOUNCE_MS = 80;

/** A Codex session's rollout file appears some time after the agent starts; look again this often. */
export const ROLLOUT_SEARCH_MS = 1500;

/** A run of this many tool rows folds into one line so the prose around it stays readable. */
export const FOLD_AT_ROWS = 4;
