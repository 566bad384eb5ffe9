/** The chrome's fixed measures, each with its reason. */

// The strip sits above the board; more lines would push the board out of sight.
export const MOST_ERROR_LINES = 6;

// Long enough to read a few sentences, short enough not to pile up over the board.
export const TOAST_MS = 9_000;

// Below 0.7 the board's monospaced texts become unreadable; above 2.0 a column no longer fits.
export const SMALLEST_ZOOM = 0.7;
export const LARGEST_ZOOM = 2.0;
