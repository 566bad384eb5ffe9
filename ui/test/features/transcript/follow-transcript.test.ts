import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { read_claude_line } from "../../../src/features/transcript/claude-reader";
import { follow_transcript, TranscriptFollower } from "../../../src/features/transcript/follow-transcript";
import type { TranscriptState } from "../../../src/features/transcript/transcript-model";
import { use_fixture, write_text } from "../../fixture";

const f = use_fixture();
const file = () => path.join(f.home, ".claude", "projects", "-w", "s1.jsonl");
const said = (text: string) => JSON.stringify({ type: "user", message: { content: text } }) + "\n";
const costs = (id: string, output: number) => JSON.stringify({ type: "assistant", message: { id, content: [], usage: { output_tokens: output } } }) + "\n";
const texts = (state: TranscriptState | undefined) => state?.entries.map((entry) => ("text" in entry ? entry.text : entry.kind));

function recorder() {
  const states: TranscriptState[] = [];
  return { states, on_state: (state: TranscriptState) => states.push(state), last: () => states[states.length - 1] };
}

/** The bytes the follower read through the file facility since the mark. */
function bytes_read_since(mark: number): number {
  return f.bridge.calls.slice(mark).filter((call) => call.cmd === "plugin:fs|read").reduce((sum, call) => sum + (call.args.len as number), 0);
}

describe("a follower's refresh", () => {
  it("takes only lines a line feed ended: a half-written line is read whole later, with its usage", async () => {
    const seen = recorder();
    const follower = new TranscriptFollower(file(), read_claude_line, seen.on_state);
    const half = costs("m1", 7);
    await write_text(file(), said("one") + half.slice(0, 20));
    await follower.refresh();
    expect(texts(seen.last())).toEqual(["one"]);

    await fsp.appendFile(file(), half.slice(20) + said("two"));
    await follower.refresh();
    expect(texts(seen.last())).toEqual(["one", "two"]);
    expect(seen.last().usage).toEqual({ input: 0, output: 7, cacheRead: 0, cacheWrite: 0 });
  });

  it("reads only the bytes appended since the last read, and nothing when the file did not change", async () => {
    await write_text(file(), said("x".repeat(100_000)));
    const seen = recorder();
    const follower = new TranscriptFollower(file(), read_claude_line, seen.on_state);
    await follower.refresh();
    const mark = f.bridge.calls.length;
    await fsp.appendFile(file(), said("new"));
    await follower.refresh();
    await follower.refresh();
    expect(bytes_read_since(mark)).toBe(said("new").length);
    expect(seen.states).toHaveLength(2);
  });

  it("reads a file that was cut again from its first line, with a fresh state", async () => {
    await write_text(file(), said("a") + said("b") + costs("m1", 5));
    const seen = recorder();
    const follower = new TranscriptFollower(file(), read_claude_line, seen.on_state);
    await follower.refresh();
    await write_text(file(), said("c"));
    await follower.refresh();
    expect(texts(seen.last())).toEqual(["c"]);
    expect(seen.last().usage).toBeUndefined();
  });

  it("does nothing while the file does not exist", async () => {
    const seen = recorder();
    await new TranscriptFollower(file(), read_claude_line, seen.on_state).refresh();
    expect(seen.states).toEqual([]);
  });
});

describe("follow_transcript", () => {
  let stops: (() => void)[] = [];
  beforeEach(() => {
    vi.useFakeTimers();
    stops = [];
  });
  afterEach(() => {
    stops.forEach((stop) => stop());
    vi.useRealTimers();
  });

  it("reads at once, on each watched change after 80 ms, and hands nothing on once stopped", async () => {
    await write_text(file(), said("a"));
    const seen = recorder();
    const stop = await follow_transcript(file(), seen.on_state, () => undefined);
    expect(texts(seen.last())).toEqual(["a"]);

    await fsp.appendFile(file(), said("b"));
    f.bridge.changed(file());
    await vi.advanceTimersByTimeAsync(80);
    await vi.waitFor(() => expect(texts(seen.last())).toEqual(["a", "b"]));

    stop();
    await fsp.appendFile(file(), said("c"));
    f.bridge.changed(file());
    await vi.advanceTimersByTimeAsync(3000);
    expect(texts(seen.last())).toEqual(["a", "b"]);
  });

  it("follows a file that appears later by polling alone", async () => {
    const seen = recorder();
    stops.push(await follow_transcript(file(), seen.on_state, () => undefined));
    await write_text(file(), said("late"));
    await vi.advanceTimersByTimeAsync(1500);
    await vi.waitFor(() => expect(texts(seen.last())).toEqual(["late"]));
    expect(f.bridge.calls.some((call) => call.cmd === "plugin:fs|watch")).toBe(false);
  });

  it("says when live watching is unavailable and polls instead", async () => {
    await write_text(file(), said("a"));
    f.bridge.watch_error = "too many watches";
    const problems: string[] = [];
    const seen = recorder();
    stops.push(await follow_transcript(file(), seen.on_state, (text) => problems.push(text)));
    expect(problems).toEqual(["Live transcript watching is unavailable (too many watches). Falling back to polling."]);
    await fsp.appendFile(file(), said("b"));
    await vi.advanceTimersByTimeAsync(1500);
    await vi.waitFor(() => expect(texts(seen.last())).toEqual(["a", "b"]));
  });
});
