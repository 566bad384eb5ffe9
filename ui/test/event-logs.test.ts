import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { LOG_WINDOW } from "../src/store/events/cursor";
import { check_session_id } from "../src/store/events/hooks";
import { append_event, count_log_lines, read_log, read_new_events } from "../src/store/events/logs";
import { read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
const root = () => f.store.root;
const c1 = { project: "p1", card: "c1" };
const log_path = (log: string) => path.join(f.root, "projects/p1/events", `${log}.jsonl`);

describe("event logs", () => {
  it("append one line without blanks, keys in the caller's order, creating the log", async () => {
    vi.spyOn(Date, "now").mockReturnValue(1_700_000_000_999);
    await append_event(root(), { project: "p1", log: "_project" }, { type: "freed", port: 14201, pids: [3, 4] });
    await append_event(root(), { project: "p1", log: "_project" }, { type: "said", ask: "a1", text: "é \"q\"\n" });
    expect(await read_text(log_path("_project"))).toBe(
      '{"at":1700000000,"varnok":{"type":"freed","port":14201,"pids":[3,4]}}\n' +
        '{"at":1700000000,"varnok":{"type":"said","ask":"a1","text":"é \\"q\\"\\n"}}\n',
    );
    vi.restoreAllMocks();
  });

  it("read the parsed lines, skipping what is not a JSON object, counting it for N", async () => {
    await write_text(log_path("assistant"), '{"a":1}\nnot json\n\n{"at":100,"hook":}\nnull\n{"b":2}\n{"c":3}\n');
    expect(await read_log(root(), { project: "p1", log: "assistant" })).toEqual([{ a: 1 }, { b: 2 }, { c: 3 }]);
    expect(await read_log(root(), { project: "p1", log: "assistant" }, 5)).toEqual([{ a: 1 }, { b: 2 }]);
    expect(await read_log(root(), { project: "p1", log: "missing" })).toEqual([]);
  });

  it("catch up on a card's new lines with their numbers, counting unparsed lines", async () => {
    expect(await read_new_events(root(), c1, 0)).toBe(null);
    await write_text(log_path("c1"), '{"n":0}\n{"at":100,"hook":}\n{"x":2}\n{"x":3}\n');
    expect(await read_new_events(root(), c1, 4)).toBe(null);
    expect(await read_new_events(root(), c1, 1)).toEqual({ lines: [{ x: 2, n: 2 }, { x: 3, n: 3 }], total: 4 });
  });

  it("leave a half-written last line uncounted until its line feed arrives", async () => {
    await write_text(log_path("c1"), '{"x":0}\n{"x":1');
    expect(await read_new_events(root(), c1, 0)).toEqual({ lines: [{ x: 0, n: 0 }], total: 1 });
    expect(await read_new_events(root(), c1, 1)).toBe(null);
    await write_text(log_path("c1"), '{"x":0}\n{"x":1}\n');
    expect(await read_new_events(root(), c1, 1)).toEqual({ lines: [{ x: 1, n: 1 }], total: 2 });
  });
});

describe("readers of a log after an earlier read in the same window", () => {
  const log = { project: "p1", card: "c1" };
  const file = () => path.join(f.root, "projects/p1/events/c1.jsonl");
  const numbered = (from: number, to: number) => Array.from({ length: to - from }, (_, i) => `{"v":${from + i}}\n`).join("");
  const bytes_read = () =>
    f.bridge.calls.filter((call) => call.cmd === "plugin:fs|read").reduce((sum, call) => sum + (call.args.len as number), 0);

  it.each([
    ["the log only grew: the new bytes alone are read", (text: string) => text + numbered(100, 103), [100, 101, 102], true],
    ["the log was replaced by a longer one: it is read from its start", (text: string) => text.replace('{"v":99}', '{"v":77}') + numbered(100, 101), [100], false],
  ])("%s", async (_, change, expected, only_new) => {
    await write_text(file(), numbered(0, 100));
    expect((await read_new_events(f.store.root, log, 98))?.lines.map((line) => line.v)).toEqual([98, 99]);
    await write_text(file(), change(await read_text(file())));
    const before = bytes_read();
    const later = await read_new_events(f.store.root, log, 100);
    expect(later?.lines.map((line) => line.v)).toEqual(expected);
    const size = (await fsp.stat(file())).size;
    // The check of the bytes before the remembered end costs a few bytes more than the new ones.
    if (only_new) expect(bytes_read() - before).toBeLessThan(200);
    else expect(bytes_read() - before).toBeGreaterThanOrEqual(size);
  });

  it("a reader that wants earlier lines than the last read counted reads the whole log", async () => {
    await write_text(file(), numbered(0, 10));
    await read_new_events(f.store.root, log, 10);
    expect((await read_new_events(f.store.root, log, 7))?.lines.map((line) => line.v)).toEqual([7, 8, 9]);
  });
});

describe("the readers of a whole log, over a long log", () => {
  const hook_line = (at: number, hook_event_name: string, session_id: string) =>
    JSON.stringify({ at, hook: { hook_event_name, session_id, transcript_path: "/t/" + "x".repeat(200) } });
  // 6 MiB: the stored session ended at the start, a line three windows long, then live hooks of others.
  const long_log = () =>
    [
      hook_line(1, "SessionEnd", "ended"),
      JSON.stringify({ at: 2, varnok: { type: "said", text: "y".repeat(3 * LOG_WINDOW) } }),
      ...Array.from({ length: 12_000 }, (_, i) => hook_line(3 + i, i % 2 === 0 ? "UserPromptSubmit" : "Stop", `s${i % 5}`)),
      "",
    ].join("\n");
  const lines_in = (text: string) => text.split("\n").filter((line) => line !== "");

  const READERS: [string, () => Promise<unknown>, (text: string) => unknown][] = [
    ["check_session_id", () => check_session_id(root(), c1, "ended"), () => "s4"],
    ["read_log", () => read_log(root(), { project: "p1", log: "c1" }).then((lines) => lines.length), (text) => lines_in(text).length - 1],
    ["read_log of the first lines", () => read_log(root(), { project: "p1", log: "c1" }, 3).then((lines) => lines.map((line) => line.at)), () => [1, 3]],
    ["count_log_lines", () => count_log_lines(root(), { project: "p1", log: "c1" }), (text) => lines_in(text).length],
  ];

  it.each(READERS)("%s reads it a window at a time, never whole, with the same answer", async (_name, read, expected) => {
    const text = long_log();
    await write_text(log_path("c1"), text);
    const from = f.bridge.calls.length;
    expect(await read()).toEqual(expected(text));
    const calls = f.bridge.calls.slice(from);
    expect(calls.filter((call) => call.cmd.startsWith("plugin:fs|read_text_file"))).toEqual([]);
    const reads = calls.flatMap((call) => (call.cmd === "plugin:fs|read" ? [call.args.len as number] : []));
    expect(reads.length).toBeGreaterThan(0);
    expect(Math.max(...reads)).toBeLessThanOrEqual(LOG_WINDOW);
  });
});
