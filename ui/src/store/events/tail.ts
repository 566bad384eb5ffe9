import { write_text_file } from "../../bridge/fs";
import { error_text } from "../../bridge/transport";
import { event_log_file, type ProjectLog } from "../paths";
import type { StateRoot } from "../root";
import { SingleFlight } from "../single-flight";
import { watch_debounced } from "../watch";
import { LogCursor, type LogPositions } from "./cursor";
import type { EventLine } from "./lines";

const POLL_MS = 1500;
const RETRY_MS = 1500;
const WATCH_DEBOUNCE_MS = 50;
const HOLD_MS = 30_000;
/**
 * The most lines handed to the handler at once. Parsing and applying this many takes about a
 * frame; the page answers between two batches, where a burst of 100,000 hook lines, handed at
 * once, held it for over a second.
 */
export const BATCH_LINES = 1000;

/** Lets the page take its input and draw a frame before the work goes on. */
const give_way = () => new Promise<void>((resolve) => setTimeout(resolve, 0));

/**
 * Hears the lines after the consumed count, at most `BATCH_LINES` of them, and `total`, the
 * count once they are all applied. Answers the new consumed count (the `n` of the first line
 * not applied), false when nothing was applied, or anything else when every line was applied.
 */
export type TailHandler = (lines: EventLine[], total: number) => unknown;

/** Who reads a followed log: the handler of its lines, and what hears its line count on every run. */
interface TailReader {
  handler: TailHandler;
  observe_count?: (total: number) => void;
}

/**
 * One log followed from a consumed count. Each run hands the handler the lines after the
 * count, batch after batch; a handler that stops early is offered the same lines again after
 * 30 seconds, or sooner when the log's line count changes. Runs never overlap: runs asked for
 * while one is under way make one more after it, since that one may have read the log before
 * their change. The reader can be handed on (`hand_to`) or let go (`let_go`): without one,
 * changes are only noted, and nothing is read until the next reader comes.
 */
export class LogTail {
  private held_total = 0;
  private hold_until = 0;
  private readonly flight = new SingleFlight(() => this.run_once());
  /** A change of the log was seen since the last run began. */
  private changed = false;
  private readonly cursor: LogCursor;
  /** The run that offers held lines again once their hold ends, or tries a failed run again. */
  private retry: ReturnType<typeof setTimeout> | undefined;
  /** The line count the last run found; none before the first run. */
  private total: number | undefined;
  /** Counts the readers: a run begun for one reader changes nothing once another has the log. */
  private turn = 0;

  constructor(
    file: string,
    private reader: TailReader | undefined,
    private consumed: number,
    positions?: LogPositions,
  ) {
    this.cursor = new LogCursor(file, consumed, positions);
  }

  /** Ends the run planned for held lines or after a failure; runs asked for later still happen. */
  stop(): void {
    clearTimeout(this.retry);
  }

  /** Reads what is new; `changed` when a watch saw the log change (rather than a poll). */
  run(changed = false): Promise<void> {
    this.changed ||= changed;
    if (!this.reader) return Promise.resolve();
    return this.flight.run();
  }

  /**
   * Gives the log to another reader, from its own consumed count. It reads only when that count
   * is not where the last reader left off with every line handed, or the log changed since.
   */
  hand_to(reader: TailReader, consumed: number): Promise<void> {
    this.turn++;
    this.reader = reader;
    this.held_total = 0;
    this.hold_until = 0;
    const read_to_end = this.total !== undefined && this.consumed === this.total && consumed === this.consumed;
    if (consumed !== this.consumed) {
      this.consumed = consumed;
      this.cursor.forget_before(consumed);
    }
    if (read_to_end && !this.changed) {
      reader.observe_count?.(this.total!);
      return Promise.resolve();
    }
    return this.run();
  }

  /** Whether the last run handed every line and no change was seen since. */
  get read_to_end(): boolean {
    return this.total !== undefined && this.consumed === this.total && !this.changed;
  }

  /** No one reads the log until the next `hand_to`; given a reader, only when it still reads the log. */
  let_go(reader?: TailReader): void {
    if (reader && reader !== this.reader) return;
    this.turn++;
    this.reader = undefined;
    this.stop();
  }

  private async run_once(): Promise<void> {
    try {
      await this.read_and_hand();
    } catch (error) {
      // A failed run is tried again after a while, as a poll would, though nothing changes meanwhile.
      if (this.reader) this.run_after(RETRY_MS);
      throw error;
    }
  }

  private run_after(delay: number): void {
    clearTimeout(this.retry);
    this.retry = setTimeout(() => void this.run().catch(() => undefined), delay);
  }

  private async read_and_hand(): Promise<void> {
    const reader = this.reader;
    if (!reader) return;
    const turn = this.turn;
    const changed = this.changed;
    this.changed = false;
    const total = await this.cursor.advance(changed);
    if (turn !== this.turn) return;
    this.total = total;
    reader.observe_count?.(total);
    if (total <= this.consumed) return;
    if (total === this.held_total && Date.now() < this.hold_until) return;
    while (this.consumed < total) {
      const until = Math.min(total, this.consumed + BATCH_LINES);
      const answer = await reader.handler(this.cursor.lines_between(this.consumed, until), until);
      if (turn !== this.turn) return;
      if (typeof answer === "number") this.consumed = Math.max(0, Math.min(answer, until));
      else if (answer !== false) this.consumed = until;
      this.cursor.forget_before(this.consumed);
      if (this.consumed < until) {
        this.held_total = total;
        this.hold_until = Date.now() + HOLD_MS;
        this.run_after(HOLD_MS);
        return;
      }
      if (this.consumed < total) await give_way();
    }
  }
}

export interface TailOptions {
  /** The consumed count to start from; 0 when not given. */
  start_count?: number;
  /** Hears the one text that says live watching could not be set up. */
  report_problem?: (text: string) => void;
  /** Hears the log's line count on every run, also when nothing is new. */
  observe_count?: (total: number) => void;
}

/**
 * Follows one log of a project: a first run before it answers, then a run 50 ms after each
 * change the file watch reports, or every 1.5 s when no watch could be set up. Answers the
 * function that stops it.
 * A first run that fails makes this fail; later failures end only their own run.
 */
export async function tail_events(
  root: StateRoot,
  log: ProjectLog,
  handler: TailHandler,
  { start_count = 0, report_problem, observe_count }: TailOptions = {},
): Promise<() => void> {
  const file = await event_log_file(root, log);
  // Appending nothing creates a missing log without truncating one another process just made.
  await write_text_file(file, "", { append: true });
  const tail = new LogTail(file, { handler, observe_count }, start_count, root.log_positions);

  // The watch is in place before the first run: a line appended between that run's read and
  // the watch would otherwise wait for the next change, which may never come.
  let timer: ReturnType<typeof setInterval> | undefined;
  let unwatch: (() => Promise<void>) | undefined;
  try {
    unwatch = await watch_debounced(file, () => void tail.run(true).catch(() => undefined), WATCH_DEBOUNCE_MS);
  } catch (error) {
    report_problem?.(`Live file watching is unavailable (${error_text(error)}). Falling back to polling.`);
    timer = setInterval(() => void tail.run().catch(() => undefined), POLL_MS);
  }
  const stop = () => {
    tail.stop();
    clearInterval(timer);
    void unwatch?.().catch(() => undefined);
  };
  await tail.run().catch((error) => {
    stop();
    throw error;
  });
  return stop;
}

const log_key = (log: ProjectLog) => `${log.project}/${log.log}`;

/** A log kept for its project, once its watch is set up; none when it could not be watched. */
interface KeptEntry {
  project: string;
  log: Promise<KeptLog | undefined>;
}

/** A log followed while its project keeps a tab: its watch, the tail each opening of the project reads, and what its last reader noted of it. */
interface KeptLog {
  tail: LogTail;
  unwatch: () => Promise<void>;
  noted?: unknown;
}

/**
 * The project logs this window follows across the openings of their projects, one watch each,
 * kept while their project keeps a tab (`keep_only`). Each opening hands a log to its reader;
 * between readers a change is only noted, so a project shown again reads nothing of a log that
 * did not change, and sets up nothing.
 */
export class KeptLogs {
  private readonly kept = new Map<string, KeptEntry>();

  constructor(private readonly root: StateRoot) {}

  /**
   * Reads the log for this handler from its count, then follows it until the answered function
   * lets go of it; a first run that fails makes this fail. Where the log cannot be watched, or a
   * kept log could not be read (removed meanwhile, say), it is followed as `tail_events` follows
   * it, for this reader alone, and the next reader tries to keep it again.
   */
  async follow(log: ProjectLog, handler: TailHandler, options: TailOptions = {}): Promise<() => void> {
    const key = log_key(log);
    let entry = this.kept.get(key);
    if (!entry) {
      entry = { project: log.project, log: this.start(log) };
      this.kept.set(key, entry);
      const started = entry;
      void started.log.then((kept) => !kept && this.end(key, started), () => this.end(key, started));
    }
    const kept = await entry.log;
    if (kept) {
      const reader = { handler, observe_count: options.observe_count };
      kept.noted = undefined;
      try {
        await kept.tail.hand_to(reader, options.start_count ?? 0);
        return () => kept.tail.let_go(reader);
      } catch {
        kept.tail.let_go(reader);
        this.end(key, entry);
      }
    }
    return tail_events(this.root, log, handler, options);
  }

  /** Keeps what a reader made of the whole log as it is now (read to its end), for the next reader to take while the log stays so. */
  note(log: ProjectLog, value: unknown): void {
    void this.kept.get(log_key(log))?.log.then((kept) => {
      if (kept?.tail.read_to_end) kept.noted = value;
    });
  }

  /** What the last reader noted of the log, when nothing changed since; it is given once. */
  async take_noted<T>(log: ProjectLog): Promise<T | undefined> {
    const kept = await this.kept.get(log_key(log))?.log.catch(() => undefined);
    if (!kept) return undefined;
    const noted = kept.noted;
    kept.noted = undefined;
    return kept.tail.read_to_end ? (noted as T | undefined) : undefined;
  }

  /** Ends the following of the logs of every project not named. */
  keep_only(projects: ReadonlySet<string>): void {
    for (const [key, entry] of this.kept) if (!projects.has(entry.project)) this.end(key, entry);
  }

  /** Ends the following of a kept log, unless another entry took its place meanwhile. */
  private end(key: string, entry: KeptEntry): void {
    if (this.kept.get(key) !== entry) return;
    this.kept.delete(key);
    void entry.log
      .then((kept) => {
        kept?.tail.let_go();
        return kept?.unwatch();
      })
      .catch(() => undefined);
  }

  private async start(log: ProjectLog): Promise<KeptLog | undefined> {
    const file = await event_log_file(this.root, log);
    // Appending nothing creates a missing log without truncating one another process just made.
    await write_text_file(file, "", { append: true });
    const tail = new LogTail(file, undefined, 0, this.root.log_positions);
    try {
      const unwatch = await watch_debounced(file, () => void tail.run(true).catch(() => undefined), WATCH_DEBOUNCE_MS);
      return { tail, unwatch };
    } catch {
      return undefined;
    }
  }
}
