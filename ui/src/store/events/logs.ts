import { exists, write_text_file } from "../../bridge/fs";
import type { JsonObject } from "../json";
import { event_log_file, type ProjectCard, type ProjectLog } from "../paths";
import type { StateRoot } from "../root";
import { LogCursor } from "./cursor";
import { parse_line, type EventLine } from "./lines";

export function unix_seconds(): number {
  return Math.floor(Date.now() / 1000);
}

/** How many complete non-empty lines a log has, or undefined when it does not exist; no line is kept. */
export async function count_log_lines(root: StateRoot, log: ProjectLog): Promise<number | undefined> {
  const file = await event_log_file(root, log);
  if (!(await exists(file))) return undefined;
  return new LogCursor(file, Number.POSITIVE_INFINITY, root.log_positions).advance();
}

/** Appends {"at": now, "varnok": payload} as one line, creating the log when missing. */
export async function append_event(root: StateRoot, log: ProjectLog, payload: JsonObject): Promise<void> {
  const line = JSON.stringify({ at: unix_seconds(), varnok: payload }) + "\n";
  await write_text_file(await event_log_file(root, log), line, { append: true });
}

/** The parsed lines of a log (only the first `count` lines when given); empty when missing. */
export async function read_log(root: StateRoot, log: ProjectLog, count?: number): Promise<JsonObject[]> {
  const file = await event_log_file(root, log);
  if (!(await exists(file))) return [];
  const cursor = new LogCursor(file, 0);
  const total = await cursor.advance();
  return cursor
    .texts_between(0, Math.min(count ?? total, total))
    .map(parse_line)
    .filter((value): value is JsonObject => value !== undefined);
}

export interface NewEvents {
  lines: EventLine[];
  total: number;
}

/**
 * The lines of a card's log after `consumed`, or null when there are none. Only those lines
 * are decoded; the ones before are only counted.
 */
export async function read_new_events(root: StateRoot, { project, card }: ProjectCard, consumed: number): Promise<NewEvents | null> {
  const file = await event_log_file(root, { project, log: card });
  if (!(await exists(file))) return null;
  const cursor = new LogCursor(file, consumed, root.log_positions);
  const total = await cursor.advance();
  if (total <= consumed) return null;
  return { lines: cursor.lines_between(consumed, total), total };
}
