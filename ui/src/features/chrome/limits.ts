/** The chrome's fixed measures, each with its reason. */

// The strip sits above the board; more lines would push the board out of sight.
export const MOST_ERROR_LINES = 6;

// Long enough to read a few sentences, short enough not to pile up over the board.
export const TOAST_MS = 9_000;

// Below 0.7 the board's monospaced texts become unreadable; above 2.0 a column no longer fits.
export const SMALLEST_ZOOM = 0.7;
export const LARGEST_ZOOM = 2.0;

// "Up to date" stays long enough to be read after a quick check, then the row offers the check again.
export const UP_TO_DATE_MS = 4_000;

// A typed path is checked once the person pauses, not on every key: git runs for each check.
export const REPO_CHECK_PAUSE_MS = 300;

// While a quit waits on agents, a card of a project not shown is looked at this often; the shown
// project's cards are looked at as soon as their state changes.
export const QUIT_PASS_MS = 5_000;

// A hidden window draws no frames: what waits for the first board to be drawn waits this long at most.
export const FRAME_WAIT_MS = 250;

// The main window's last screen is copied once its board has stayed the same this long, so a
// burst of changes (an opening, a drag, an agent's run of hook lines) is copied once, at its end.
export const LAST_SCREEN_PAUSE_MS = 3_000;

// The shell shows no copy larger than this; past it the copy is not written.
export const LARGEST_LAST_SCREEN = 1024 * 1024;
