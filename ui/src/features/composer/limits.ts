/** Limits of the composer, each with its reason. */

/** The text area grows with its content up to here, so a long message never pushes the session off screen. */
export const COMPOSER_MAX_HEIGHT_PX = 120;
