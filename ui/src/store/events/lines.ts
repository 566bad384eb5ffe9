import { is_object, type JsonObject } from "../json";

/** A parsed line of an event log with `n`, its index among the log's non-empty lines. */
export type EventLine = JsonObject & { n: number };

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

/** Seconds either side of 1970 that a date can hold: JavaScript dates reach 8.64e15 ms. */
const FARTHEST_TIME = 8.64e12;

/**
 * Why the line's `at` can be no date (a number beyond what a date holds), or nothing when it
 * can be one or the line has no numeric time at all. Such a line can never be applied.
 */
export function unusable_time(line: JsonObject): string | undefined {
  const at = line.at;
  if (typeof at !== "number" || (Number.isFinite(at) && Math.abs(at) <= FARTHEST_TIME)) return undefined;
  return `its time ${at} is not a date`;
}

/** The line's program event ("varnok"); empty for a line that is none or can never be applied. */
export function program_event(line: JsonObject): JsonObject {
  return is_object(line.varnok) && !unusable_time(line) ? line.varnok : {};
}
