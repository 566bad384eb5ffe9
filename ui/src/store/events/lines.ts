import { is_object, type JsonObject } from "../json";

/** A parsed line of an event log with `n`, its index among the log's non-empty lines. */
export type EventLine = JsonObject & { n: number };

/**
 * The non-empty lines of a log's text that a line feed has ended. A last line still being
 * written (no line feed yet) is left for a later read, so it is neither counted nor lost.
 */
export function complete_lines(text: string): string[] {
  const end = text.lastIndexOf("\n");
  if (end < 0) return [];
  return text.slice(0, end).split("\n").filter((line) => line !== "");
}

/** The line's JSON object, or undefined for a line that is not one (skipped, still counted). */
export function parse_line(line: string): JsonObject | undefined {
  try {
    const value: unknown = JSON.parse(line);
    return is_object(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

/** The parsed lines among `lines`, numbered from `first`, without the ones that do not parse. */
export function numbered(lines: string[], first: number): EventLine[] {
  const parsed: EventLine[] = [];
  lines.forEach((line, i) => {
    const value = parse_line(line);
    if (value) parsed.push({ ...value, n: first + i });
  });
  return parsed;
}
