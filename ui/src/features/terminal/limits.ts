/** Limits of the terminal view, each with its reason. */

/**
 * The most characters handed to the widget in one write. The widget parses one write in one
 * go on the page's only thread: about 256 K characters take a few milliseconds, so input and
 * drawing stay responsive during a burst, while a full frame still moves some 15 MB a second.
 */
export const WRITE_LIMIT = 256 * 1024;

/**
 * The most characters a view holds before it gives up on them and attaches afresh. That is
 * about half a second of the widget's parsing: output further behind than that is more than a
 * person can read as it passes, and a fresh view gets the pane's last 256 KiB from the session
 * host, which shows the screen as it is now.
 */
export const BACKLOG_LIMIT = 8 * 1024 * 1024;
