/**
 * A log line that can never be applied as written (an id or a branch name from outside that
 * the board refuses): it is reported and counted as read, so the lines after it still apply.
 */
export class RefusedLine extends Error {}
