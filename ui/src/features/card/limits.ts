/** Limits of the card pane, each with its reason. */

/** A run's window ends on its own; asking this often shows its end within 2 seconds. */
export const WINDOW_CHECK_MS = 2000;

/** The transcript follows new rows while its bottom is this close to the visible area. */
export const PINNED_WITHIN_PX = 40;
