/** Finding the rollout file of a Codex session: by the session's working directory, or by its id. */

import { exists, read_dir, read_from } from "../../bridge/fs";
import { join } from "../../bridge/path";
import { parse_line } from "../../store/events/lines";
import { is_object } from "../../store/json";
import { card_worktree_dir, codex_dir, type CardRepo } from "../../store/paths";
import type { StateRoot } from "../../store/root";
import { read_codex_rollout_line } from "./codex-rollout-reader";
import { follow_transcript, type StopFollowing } from "./follow-transcript";
import { ROLLOUT_SEARCH_MS } from "./limits";
import type { TranscriptState } from "./transcript-model";

const LINE_FEED = 0x0a;
/** The first line (the session's meta record) is read in pieces of this size until its line feed. */
const FIRST_LINE_PIECE = 64 * 1024;

const descending = (a: string, b: string) => (a < b ? 1 : a > b ? -1 : 0);

async function sorted_names(dir: string, want: "dir" | "file"): Promise<string[]> {
  const entries = await read_dir(dir);
  return entries
    .filter((entry) => (want === "dir" ? entry.isDirectory : entry.isFile))
    .map((entry) => entry.name)
    .sort(descending);
}

/** The rollout files of a Codex home, newest first: sessions/<year>/<month>/<day>/*.jsonl. */
export async function list_rollout_files(home: string): Promise<string[]> {
  const sessions = await join(home, "sessions");
  if (!(await exists(sessions))) return [];
  const files: string[] = [];
  for (const year of await sorted_names(sessions, "dir")) {
    const year_dir = await join(sessions, year);
    for (const month of await sorted_names(year_dir, "dir")) {
      const month_dir = await join(year_dir, month);
      for (const day of await sorted_names(month_dir, "dir")) {
        const day_dir = await join(month_dir, day);
        for (const name of await sorted_names(day_dir, "file")) {
          if (name.endsWith(".jsonl")) files.push(await join(day_dir, name));
        }
      }
    }
  }
  return files;
}

/** The text of a file's first line, or undefined while no line feed has ended it. */
async function first_line(file: string): Promise<string | undefined> {
  const pieces: Uint8Array[] = [];
  for (let offset = 0; ; offset += FIRST_LINE_PIECE) {
    const piece = await read_from(file, offset, FIRST_LINE_PIECE);
    const end = piece.indexOf(LINE_FEED);
    pieces.push(end < 0 ? piece : piece.subarray(0, end));
    if (end >= 0) return new TextDecoder().decode(joined(pieces));
    if (piece.length < FIRST_LINE_PIECE) return undefined;
  }
}

function joined(pieces: Uint8Array[]): Uint8Array {
  const whole = new Uint8Array(pieces.reduce((size, piece) => size + piece.length, 0));
  let at = 0;
  for (const piece of pieces) {
    whole.set(piece, at);
    at += piece.length;
  }
  return whole;
}

/**
 * The session directories of rollout files, each read once from its file's first line and
 * remembered; a file whose first line is not complete yet is read again next time.
 */
export class RolloutSessions {
  private readonly dirs = new Map<string, string>();

  async session_dir(file: string): Promise<string | undefined> {
    const known = this.dirs.get(file);
    if (known !== undefined) return known;
    const line = await first_line(file);
    if (line === undefined) return undefined;
    const record = parse_line(line);
    const cwd = record && is_object(record.payload) ? record.payload.cwd : undefined;
    const dir = typeof cwd === "string" ? cwd : "";
    this.dirs.set(file, dir);
    return dir;
  }

  /** The newest rollout file of the card agents' Codex home whose session began in that directory. */
  async find_codex_rollout(root: StateRoot, directory: string): Promise<string | undefined> {
    for (const file of await list_rollout_files(await codex_dir(root))) {
      if ((await this.session_dir(file)) === directory) return file;
    }
    return undefined;
  }
}

/** The rollout file of a Codex home whose name ends with "-<session id>.jsonl". */
export async function find_rollout_by_session(home: string, session_id: string): Promise<string | undefined> {
  const suffix = `-${session_id}.jsonl`;
  return (await list_rollout_files(home)).find((file) => file.endsWith(suffix));
}

/**
 * Waits for a Codex card's rollout file (the session that began in the card's worktree of the
 * repository) and follows it. The first search's failure fails the start; later searches run
 * every 1.5 s until one finds the file, their failures dropped. Answers the function that stops it.
 */
export async function follow_codex_rollout(
  root: StateRoot,
  rollouts: RolloutSessions,
  at: CardRepo,
  on_state: (state: TranscriptState) => void,
  on_problem: (text: string) => void,
): Promise<StopFollowing> {
  const directory = await card_worktree_dir(root, at);
  let stopped = false;
  let stop_following: StopFollowing | undefined;
  let timer: ReturnType<typeof setInterval> | undefined;
  let searching = false;

  const attempt = async () => {
    if (stop_following || searching) return;
    searching = true;
    try {
      const file = await rollouts.find_codex_rollout(root, directory);
      if (!file) return;
      const stop = await follow_transcript(file, on_state, on_problem, read_codex_rollout_line);
      if (stopped || stop_following) stop();
      else stop_following = stop;
      clearInterval(timer);
    } finally {
      searching = false;
    }
  };

  await attempt();
  if (!stop_following) timer = setInterval(() => void attempt().catch(() => undefined), ROLLOUT_SEARCH_MS);
  return () => {
    stopped = true;
    clearInterval(timer);
    stop_following?.();
  };
}
