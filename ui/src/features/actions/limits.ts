/** The waits and sizes of action runs, each with its reason. */

/** A command window is asked whether it still runs this long after it opened: a line that fails at once has ended by then. */
export const WINDOW_SETTLE_MS = 300;

/** A turn's last output and error lines kept for its error text: enough to show why it ended, short enough for an error line. */
export const KEPT_TURN_LINES = 8;

/**
 * How long a prompt run waits for a live card's follower to read the lines its turn wrote:
 * the follower reads within moments of a change, or on its 1.5 s poll; past this the run
 * records what has been read.
 */
export const TURN_LOG_WAIT_MS = 5000;
export const TURN_LOG_POLL_MS = 50;
