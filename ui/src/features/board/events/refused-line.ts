/**
 * A log line that can never be applied as written (an id or a branch name from outside that
 * the board refuses): it is reported and counted as read, so the lines after it still apply.
 */
export class RefusedLine extends Error {}

/** The error line of a log line skipped because it can never be applied; `log` names the log. */
export function skipped_line_text(log: string, reason: string): string {
  return `Skipped a line of ${log}: ${reason}.`;
}
