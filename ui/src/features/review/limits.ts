/** Sizes the review pane draws up to. */

/** A file larger than this is not read for the file view: drawing a megabyte of text in rows stalls the page. */
export const LARGEST_DRAWN_FILE = 1_048_576;
/** A text with more lines than this is not drawn in the file view, for the same reason. */
export const MOST_DRAWN_LINES = 5_000;
/** A diff file whose hunks hold more lines than this is drawn without syntax tokens: highlighting it would take seconds. */
export const MOST_HIGHLIGHTED_LINES = 5_000;
/** The band of comments on all the changes scrolls on its own above this height, in pixels. */
export const ALL_CHANGES_BAND_HEIGHT = 240;
/**
 * A diff's first this many changes are drawn at once, twice as many after each frame, so a long
 * one shows its start at once: more rows than a tall screen holds, and few enough to draw in a frame.
 */
export const CHANGES_PER_STEP = 100;
