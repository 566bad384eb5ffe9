/** The tail of a command's or a pane's output, as error texts quote it. */

import { QUOTED_LINES } from "./limits";

/** The last 20 lines of the text. */
export function last_lines(text: string): string {
  return text.split(/\r?\n/).slice(-QUOTED_LINES).join("\n");
}

/**
 * The last 20 non-empty lines of a pane's output, trailing blanks removed, without the
 * "Pane is dead (…)" lines the session host adds.
 */
export function last_output_lines(text: string): string {
  const lines = text
    .split(/\r?\n/)
    .map((line) => line.trimEnd())
    .filter((line) => line !== "" && !line.startsWith("Pane is dead ("));
  return lines.slice(-QUOTED_LINES).join("\n");
}
