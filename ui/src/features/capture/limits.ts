/** Measures of the capture panel, each with its reason. */

/**
 * A window size this close to the one the page last knew (in each direction) is the page's own
 * height change come back: the window system rounds the heights it is asked for.
 */
export const SIZE_TOLERANCE_PX = 2;

/** A resize by hand is reported this long after its last resize event, so a drag gives one report. */
export const SIZE_REPORT_DELAY_MS = 300;
