/** Following an agent's file as it grows: only the appended bytes are read, only whole lines are taken. */

import { exists } from "../../bridge/fs";
import { error_text } from "../../bridge/transport";
import { AppendedLines } from "../../store/appended-lines";
import { watch_debounced } from "../../store/watch";
import { SingleFlight } from "../../store/single-flight";
import { read_claude_line } from "./claude-reader";
import { TRANSCRIPT_POLL_MS, TRANSCRIPT_WATCH_DEBOUNCE_MS } from "./limits";
import type { LineReader } from "./line-reader";
import { draft_of, EMPTY_TRANSCRIPT, type TranscriptDraft, type TranscriptState } from "./transcript-model";

export type StopFollowing = () => void;

/**
 * One followed file: each refresh folds the lines appended since the last one into the state.
 * The follower owns its rows: each state it hands on is a new record, but its rows are the
 * follower's one list, appended to (and its last rows replaced) by later refreshes, so a
 * refresh costs the new lines, never a copy of a long transcript. Hold on to the latest
 * state only.
 */
export class TranscriptFollower {
  private readonly appended: AppendedLines;
  private readonly decoder = new TextDecoder();
  private draft: TranscriptDraft = draft_of(EMPTY_TRANSCRIPT);
  private readonly refreshes = new SingleFlight(() => this.refresh_once());

  constructor(
    readonly path: string,
    private readonly reader: LineReader,
    private readonly on_state: (state: TranscriptState) => void,
  ) {
    this.appended = new AppendedLines(path);
  }

  /** Refreshes never overlap: a request during one makes exactly one more after it. */
  refresh(): Promise<void> {
    return this.refreshes.run();
  }

  private async refresh_once(): Promise<void> {
    if (!(await exists(this.path))) return;
    const { restarted, lines } = await this.appended.read();
    if (!restarted && lines.length === 0) return;
    // A file that was cut or replaced is read again from its first line, with a fresh state.
    if (restarted) this.draft = draft_of(EMPTY_TRANSCRIPT);
    this.reader.into(this.draft, lines.map((line) => this.decoder.decode(line)));
    this.on_state({ ...this.draft });
  }
}

/**
 * Follows the file with the reader: a first refresh before it answers (its failure fails the
 * start), then one every 1.5 s and, when the file exists now, 80 ms after the changes its watch
 * reports. Answers the function that stops it; nothing is handed on after that.
 */
export async function follow_transcript(
  path: string,
  on_state: (state: TranscriptState) => void,
  on_problem: (text: string) => void,
  reader: LineReader = read_claude_line,
): Promise<StopFollowing> {
  let stopped = false;
  const follower = new TranscriptFollower(path, reader, (state) => stopped || on_state(state));
  await follower.refresh();
  const trigger = () => void follower.refresh().catch(() => undefined);
  const timer = setInterval(trigger, TRANSCRIPT_POLL_MS);
  let unwatch: (() => Promise<void>) | undefined;
  if (await exists(path)) {
    try {
      unwatch = await watch_debounced(path, trigger, TRANSCRIPT_WATCH_DEBOUNCE_MS);
    } catch (error) {
      on_problem(`Live transcript watching is unavailable (${error_text(error)}). Falling back to polling.`);
    }
  }
  return () => {
    stopped = true;
    clearInterval(timer);
    void unwatch?.().catch(() => undefined);
  };
}
