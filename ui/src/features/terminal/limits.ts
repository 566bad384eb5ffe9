/** Limits of the terminal view, each with its reason. */

/**
 * The most characters handed to the widget for one frame: a full frame still moves some 15 MB
 * a second, more than the session host sends a view.
 */
export const WRITE_LIMIT = 256 * 1024;

/**
 * The most characters in one of the widget's writes. The widget parses each write in one go on
 * the page's only thread and lets the page run between its writes once it has parsed for about
 * 12 ms; output that scrolls costs it tens of microseconds a line, so a whole frame's 256 K
 * characters in one write held the page for hundreds of milliseconds, keys and bridge answers
 * included. About 16 K characters take a few milliseconds.
 */
export const WRITE_PIECE = 16 * 1024;

/**
 * The most characters a view holds before it gives up on them and attaches afresh. That is
 * about half a second of the widget's parsing: output further behind than that is more than a
 * person can read as it passes, and a fresh view gets the pane's last 256 KiB from the session
 * host, which shows the screen as it is now.
 */
export const BACKLOG_LIMIT = 8 * 1024 * 1024;

/**
 * The most parameter characters of a control sequence passed to the widget; a longer one is
 * dropped. The longest a program sends (a colour and its attributes) is some 50; a sequence's
 * count is only known at its end, so what comes before it is held until then.
 */
export const LONGEST_SEQUENCE = 1024;
