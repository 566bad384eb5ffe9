import { exists, read_dir, write_text_file } from "../../bridge/fs";
import type { JsonObject } from "../json";
import { event_log_file, event_log_name, event_log_path, events_dir, type ProjectCard, type ProjectLog } from "../paths";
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

/** The files of a project's events folder by name, with their sizes: what one listing tells of every log. */
export type LogSizes = ReadonlyMap<string, number>;

/** Every log of the project with its size, in one call: a project's opening need not ask after each card's log. */
export async function list_logs(root: StateRoot, project: string): Promise<LogSizes> {
  const entries = await read_dir(await events_dir(root, project));
  return new Map(entries.filter((entry) => !entry.isDirectory).map((entry) => [entry.name, entry.size ?? 0]));
}

/**
 * The lines of a card's log after `consumed`, or null when there are none. Only those lines
 * are decoded; the ones before are only counted. Given a listing of the project's logs, a log it
 * does not hold is not asked after, nor one whose size is where this window last read it to,
 * with every line up to there consumed.
 */
export async function read_new_events(root: StateRoot, { project, card }: ProjectCard, consumed: number, listed?: LogSizes): Promise<NewEvents | null> {
  const file = listed ? await listed_log(root, { project, log: card }, consumed, listed) : await event_log_file(root, { project, log: card });
  if (file === undefined || (!listed && !(await exists(file)))) return null;
  const cursor = new LogCursor(file, consumed, root.log_positions);
  const total = await cursor.advance();
  if (total <= consumed) return null;
  return { lines: cursor.lines_between(consumed, total), total };
}

/** The path of a listed log that may hold lines after `consumed`. */
async function listed_log(root: StateRoot, log: ProjectLog, consumed: number, listed: LogSizes): Promise<string | undefined> {
  const size = listed.get(event_log_name(log.log));
  if (size === undefined) return undefined;
  const file = await event_log_path(root, log);
  const read_to = root.log_positions.get(file);
  return read_to && read_to.offset === size && read_to.count === consumed ? undefined : file;
}
