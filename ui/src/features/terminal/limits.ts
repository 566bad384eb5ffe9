/** Limits of the terminal view, each with its reason. */

/**
 * The most characters handed to the widget in one write. The widget parses one write in one
 * go on the page's only thread: about 256 K characters take a few milliseconds, so input and
 * drawing stay responsive during a burst, while a full frame still moves some 15 MB a second.
 */
export const WRITE_LIMIT = 256 * 1024;
