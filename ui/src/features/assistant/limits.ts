/** The assistant's limits, each with its reason. */

/** Error-output lines kept per conversation: enough to show why a process died, not a log. */
export const STDERR_LINES_KEPT = 8;

/** The smallest open dock, in pixels: the prompt row and a few lines of conversation. */
export const DOCK_MIN_HEIGHT = 160;

/** Room the board and card panes keep above an open dock, in pixels: below it the dock floats over them. */
export const PANES_MIN_HEIGHT = 300;

/**
 * Room the panes keep above an open dock while the window has it, in pixels: a card pane's head,
 * the session bar, a terminal of 16 rows (an agent's first-run questions show whole) and the
 * composer. The dock gives way for it down to its own minimum.
 */
export const PANES_ROOM = 500;

/** The open dock's height until the person resizes it. */
export const DOCK_DEFAULT_HEIGHT = 300;

/** The prompt grows with its text up to this height, then scrolls. */
export const PROMPT_MAX_HEIGHT = 84;

/**
 * The longest name a proposal may give, in bytes of UTF-8: a project's name and a button's label
 * are drawn on one line, and a repo's name is also a folder's, so none may be longer than a file
 * name may be. The MCP server's tools hold names to the same length.
 */
export const LONGEST_NAME = 255;

/**
 * A refusal of a proposal's arguments quotes the value it refused, which a forged line can make
 * megabytes long: the dock, the error line and the answer line keep this many characters of it.
 */
export const LONGEST_REFUSAL_SHOWN = 400;
