import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { EventLine } from "../src/store/events/lines";
import { LOG_WINDOW } from "../src/store/events/cursor";
import { BATCH_LINES, tail_events, type TailHandler, type TailOptions } from "../src/store/events/tail";
import { read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const c1_log = { project: "p1", log: "c1" };
const log_path = () => path.join(f.root, "projects/p1/events/c1.jsonl");
const lines = (...values: number[]) => values.map((v) => `{"v":${v}}\n`).join("");

/** A handler that records its batches and answers what the test sets. */
function recorder() {
  const batches: { ns: number[]; total: number }[] = [];
  let answer: unknown;
  const handler: TailHandler = (batch: EventLine[], total: number) => {
    batches.push({ ns: batch.map((l) => l.n), total });
    return answer;
  };
  return { batches, handler, answer_with: (a: unknown) => (answer = a) };
}

/** Appends to the log; its watch hears of it, as the file system's would tell it. */
async function append(text: string | Buffer) {
  await fsp.appendFile(log_path(), text);
  f.bridge.changed(log_path());
}

describe("tail_events", () => {
  let stops: (() => void)[] = [];
  beforeEach(() => {
    vi.useFakeTimers();
    stops = [];
  });
  afterEach(() => {
    stops.forEach((stop) => stop());
    vi.useRealTimers();
  });
  const start = async (handler: TailHandler, options?: TailOptions) => {
    const stop = await tail_events(f.store.root, c1_log, handler, options);
    stops.push(stop);
    return stop;
  };

  it("creates a missing log empty and hands nothing", async () => {
    const r = recorder();
    const counts: number[] = [];
    await start(r.handler, { observe_count: (n) => counts.push(n) });
    expect(await read_text(log_path())).toBe("");
    expect(r.batches).toEqual([]);
    expect(counts).toEqual([0]);
  });

  it("hands only the lines after the count, on each watched change", async () => {
    await write_text(log_path(), lines(0, 1, 2, 3, 4));
    const r = recorder();
    await start(r.handler, { start_count: 5 });
    expect(r.batches).toEqual([]);
    await append(lines(5));
    await vi.advanceTimersByTimeAsync(60);
    expect(r.batches).toEqual([{ ns: [5], total: 6 }]);
    await append(lines(6));
    await vi.advanceTimersByTimeAsync(60);
    expect(r.batches).toEqual([{ ns: [5], total: 6 }, { ns: [6], total: 7 }]);
  });

  it("asks nothing of a watched log at rest, and reads a watched change with its size at once", async () => {
    await write_text(log_path(), lines(0));
    const r = recorder();
    await start(r.handler);
    f.bridge.calls.length = 0;
    await vi.advanceTimersByTimeAsync(60_000);
    expect(f.bridge.calls).toEqual([]);
    await append(lines(1));
    await vi.advanceTimersByTimeAsync(60);
    expect(f.bridge.calls.map((call) => call.cmd).filter((cmd) => cmd === "plugin:fs|stat" || cmd === "plugin:fs|open")).toEqual(["plugin:fs|stat", "plugin:fs|open"]);
    expect(r.batches.at(-1)).toEqual({ ns: [1], total: 2 });
  });

  it("counts unparsed lines, so a wholly handled batch reaches the total", async () => {
    await write_text(log_path(), '{"v":0}\n{"at":100,"hook":}\n');
    const r = recorder();
    await start(r.handler);
    await append(lines(2));
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [0], total: 2 }, { ns: [2], total: 3 }]);
  });

  it("holds lines a handler stopped at for 30 s, unless the log grows", async () => {
    await write_text(log_path(), lines(0, 1, 2, 3, 4));
    const r = recorder();
    r.answer_with(3);
    await start(r.handler, { start_count: 2 });
    expect(r.batches).toEqual([{ ns: [2, 3, 4], total: 5 }]);
    await vi.advanceTimersByTimeAsync(29_000);
    expect(r.batches).toHaveLength(1);
    r.answer_with(undefined);
    await append(lines(5));
    await vi.advanceTimersByTimeAsync(60);
    expect(r.batches[1]).toEqual({ ns: [3, 4, 5], total: 6 });
  });

  it("hands a burst a batch at a time, and holds the rest of one the handler stopped in", async () => {
    const r = recorder();
    await start(r.handler);
    r.answer_with(1500);
    await append(lines(...Array.from({ length: 2 * BATCH_LINES + 500 }, (_, i) => i)));
    // The poll, then a moment for the page's turns between batches.
    await vi.advanceTimersByTimeAsync(1500 + 100);
    const shape = () => r.batches.map((batch) => [batch.ns[0], batch.ns.length, batch.total]);
    expect(shape()).toEqual([[0, 1000, 1000], [1000, 1000, 2000]]);
    r.answer_with(undefined);
    await vi.advanceTimersByTimeAsync(30_000 + 1500);
    expect(shape().slice(2)).toEqual([[1500, 1000, 2500]]);
  });

  it("offers the same lines again after the hold when the handler answered false", async () => {
    await write_text(log_path(), lines(0));
    const r = recorder();
    r.answer_with(false);
    await start(r.handler);
    await vi.advanceTimersByTimeAsync(29_000);
    expect(r.batches).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1_500);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }, { ns: [0], total: 1 }]);
  });

  it("never hands a half-written last line, and hands it whole once it ends", async () => {
    await write_text(log_path(), lines(0));
    const r = recorder();
    await start(r.handler);
    await append('{"v":1');
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }]);
    await append("}\n");
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }, { ns: [1], total: 2 }]);
  });

  /** The lengths of the reads of the log through the bridge since `from` calls were made. */
  const read_lengths = (from: number) =>
    f.bridge.calls.slice(from).flatMap((call) => (call.cmd === "plugin:fs|read" ? [call.args.len as number] : []));

  const long_line = (bytes: number) => `{"v":"${"x".repeat(bytes)}"}\n`;
  it.each([
    { what: "a line three windows long", text: long_line(3 * LOG_WINDOW) + lines(1), ns: [1], total: 2 },
    { what: "a line of exactly a window", text: long_line(LOG_WINDOW - 9) + lines(1), ns: [0, 1], total: 2 },
    { what: "a long line after short ones in the same window", text: lines(0, 1) + long_line(LOG_WINDOW + 5) + lines(3), ns: [0, 1, 3], total: 4 },
    {
      what: "invalid UTF-8 and NUL bytes",
      text: Buffer.concat([Buffer.from('{"v":"'), Buffer.from([0xff, 0xc3]), Buffer.from('"}\n\0\0\n{"v":"a\\u0000b"}\n' + lines(3))]),
      ns: [0, 2, 3],
      total: 4,
    },
    { what: "100,000 short lines", text: lines(...Array.from({ length: 100_000 }, (_, i) => i)), ns: Array.from({ length: 100_000 }, (_, i) => i), total: 100_000 },
  ])("reads $what a window at a time, counting a line longer than a window unread", async ({ text, ns, total }) => {
    await write_text(log_path(), "");
    const r = recorder();
    await start(r.handler);
    const calls = f.bridge.calls.length;
    await append(text);
    await vi.advanceTimersByTimeAsync(1500 + 200);
    expect(r.batches.at(-1)?.total).toBe(total);
    expect(r.batches.flatMap((batch) => batch.ns)).toEqual(ns);
    expect(Math.max(...read_lengths(calls))).toBeLessThanOrEqual(LOG_WINDOW);
  });

  it("follows a line longer than a window written in pieces, and the lines after it", async () => {
    await write_text(log_path(), lines(0));
    const r = recorder();
    await start(r.handler);
    await append(`{"v":"${"y".repeat(LOG_WINDOW)}`);
    await vi.advanceTimersByTimeAsync(1500);
    await append("y".repeat(LOG_WINDOW / 2));
    await vi.advanceTimersByTimeAsync(1500);
    await append('"}\n' + lines(2));
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }, { ns: [2], total: 3 }]);
  });

  it("hands nothing from a log that shrank below the count until it grows past it", async () => {
    await write_text(log_path(), lines(0, 1, 2));
    const r = recorder();
    await start(r.handler, { start_count: 3 });
    await fsp.writeFile(log_path(), lines(0));
    f.bridge.changed(log_path());
    await vi.advanceTimersByTimeAsync(1500);
    await append(lines(1, 2));
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([]);
    await append(lines(3));
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [3], total: 4 }]);
  });

  it("runs once more after a run that a change came during, never two at once", async () => {
    await write_text(log_path(), "");
    let release!: () => void;
    let running = 0;
    let most = 0;
    const batches: number[][] = [];
    const handler: TailHandler = async (batch) => {
      batches.push(batch.map((line) => line.n));
      most = Math.max(most, ++running);
      if (batches.length === 1) await new Promise<void>((resolve) => (release = resolve));
      running--;
    };
    await start(handler);
    await append(lines(0));
    f.bridge.changed(log_path());
    await vi.advanceTimersByTimeAsync(60);
    // This change comes after the running pass read the log: it must not wait for the poll.
    await append(lines(1));
    f.bridge.changed(log_path());
    f.bridge.changed(log_path());
    await vi.advanceTimersByTimeAsync(60);
    expect(batches).toEqual([[0]]);
    release();
    await vi.advanceTimersByTimeAsync(60);
    expect(batches).toEqual([[0], [1]]);
    expect(most).toBe(1);
  });

  it("misses no line appended while its watch is being set up", async () => {
    const r = recorder();
    // The line lands before the watch is in place, so no change is ever reported for it.
    f.bridge.commands["plugin:fs|watch"] = async (a) => {
      await fsp.appendFile(log_path(), lines(0));
      delete f.bridge.commands["plugin:fs|watch"];
      return f.bridge.invoke("plugin:fs|watch", a);
    };
    await start(r.handler);
    await vi.advanceTimersByTimeAsync(60);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }]);
  });

  it("falls back to polling when the watch cannot be set up", async () => {
    f.bridge.watch_error = "inotify limit reached";
    const problems: string[] = [];
    const r = recorder();
    await start(r.handler, { report_problem: (text) => problems.push(text) });
    expect(problems).toEqual(["Live file watching is unavailable (inotify limit reached). Falling back to polling."]);
    await append(lines(0));
    await vi.advanceTimersByTimeAsync(1500);
    expect(r.batches).toEqual([{ ns: [0], total: 1 }]);
  });

  it("fails when the first run fails, and keeps the count when a later run fails", async () => {
    await write_text(log_path(), lines(0));
    await expect(
      tail_events(f.store.root, c1_log, () => {
        throw new Error("cannot apply");
      }),
    ).rejects.toThrow("cannot apply");

    let fail = true;
    const seen: number[][] = [];
    await start((batch) => {
      seen.push(batch.map((l) => l.n));
      if (fail) throw new Error("later failure");
    }, { start_count: 1 });
    await append(lines(1));
    await vi.advanceTimersByTimeAsync(1500);
    fail = false;
    await vi.advanceTimersByTimeAsync(1500);
    expect(seen).toEqual([[1], [1]]);
  });

  it("stops its timer and watch", async () => {
    await write_text(log_path(), "");
    const r = recorder();
    const stop = await start(r.handler);
    stop();
    await append(lines(0));
    f.bridge.changed(log_path());
    await vi.advanceTimersByTimeAsync(5000);
    expect(r.batches).toEqual([]);
  });
});

describe("kept logs", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    f.store.kept_logs.keep_only(new Set());
    vi.useRealTimers();
  });
  const asked = () => f.bridge.calls.length;

  it("hand a log to the next reader without asking anything when it did not change, and only its new lines when it did", async () => {
    await write_text(log_path(), lines(0, 1));
    const first = recorder();
    const let_go = await f.store.kept_logs.follow(c1_log, first.handler, { start_count: 1 });
    expect(first.batches).toEqual([{ ns: [1], total: 2 }]);
    let_go();

    const before = asked();
    const counts: number[] = [];
    const second = recorder();
    const again = await f.store.kept_logs.follow(c1_log, second.handler, { start_count: 2, observe_count: (n) => counts.push(n) });
    expect(asked()).toBe(before);
    expect([second.batches, counts]).toEqual([[], [2]]);
    again();

    // Appended while no one reads it: only noted, then read by the next reader.
    await append(lines(2));
    await vi.advanceTimersByTimeAsync(60);
    expect(asked()).toBe(before);
    const third = recorder();
    await f.store.kept_logs.follow(c1_log, third.handler, { start_count: 2 });
    expect([first.batches.length, second.batches, third.batches]).toEqual([1, [], [{ ns: [2], total: 3 }]]);
  });

  it("read from the next reader's own count, and offer it the lines the last reader stopped at at once", async () => {
    await write_text(log_path(), lines(0, 1, 2));
    const stopping = recorder();
    stopping.answer_with(1);
    (await f.store.kept_logs.follow(c1_log, stopping.handler))();
    const next = recorder();
    await f.store.kept_logs.follow(c1_log, next.handler, { start_count: 1 });
    expect(next.batches).toEqual([{ ns: [1, 2], total: 3 }]);
  });

  it("follow anew a kept log that was removed meanwhile, made again", async () => {
    await write_text(log_path(), lines(0));
    (await f.store.kept_logs.follow(c1_log, recorder().handler, { start_count: 1 }))();
    await fsp.rm(log_path());
    f.bridge.changed(log_path());
    await vi.advanceTimersByTimeAsync(60);
    const next = recorder();
    await f.store.kept_logs.follow(c1_log, next.handler);
    expect(await read_text(log_path())).toBe("");
    await append(lines(0));
    await vi.advanceTimersByTimeAsync(60);
    expect(next.batches).toEqual([{ ns: [0], total: 1 }]);
  });

  it("end the watch of a project left without a tab; a reader let go of after another took the log leaves it read", async () => {
    await write_text(log_path(), "");
    const first = recorder();
    const let_go_first = await f.store.kept_logs.follow(c1_log, first.handler);
    const second = recorder();
    await f.store.kept_logs.follow(c1_log, second.handler);
    let_go_first();
    await append(lines(0));
    await vi.advanceTimersByTimeAsync(60);
    expect([first.batches, second.batches]).toEqual([[], [{ ns: [0], total: 1 }]]);

    f.store.kept_logs.keep_only(new Set(["p2"]));
    await vi.advanceTimersByTimeAsync(0);
    expect(f.bridge.calls.at(-1)?.cmd).toBe("plugin:resources|close");
    await append(lines(1));
    await vi.advanceTimersByTimeAsync(60);
    expect(second.batches).toEqual([{ ns: [0], total: 1 }]);
  });
});
