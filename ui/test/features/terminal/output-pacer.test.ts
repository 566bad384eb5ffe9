import { expect, it } from "vitest";
import { OutputPacer } from "../../../src/features/terminal/output-pacer";
import { terminal_key } from "../../../src/features/terminal/terminal-keys";

/**
 * A widget and a frame clock driven by the test. `writes` holds each frame's output as the
 * widget got it, `pieces` each frame's writes. Unless told otherwise, the view's first output
 * (the pane's buffer) has been written and parsed, so what the test pushes is live output.
 */
function harness(limit: number, backlog_limit = 1_000_000, piece = limit, after_buffer = true) {
  const pieces: string[][] = [];
  const frames: (() => void)[] = [];
  let behind = 0;
  let parsed: (() => void) | undefined;
  let frame_pieces: string[] = [];
  const buffers: string[] = [];
  const write = (data: string, done?: () => void) => {
    expect(parsed).toBeUndefined();
    frame_pieces.push(data);
    if (done === undefined) return;
    pieces.push(frame_pieces);
    frame_pieces = [];
    parsed = done;
  };
  const pacer = new OutputPacer(
    {
      write,
      write_buffer: (data, done) => {
        buffers.push(data);
        write(data, done);
      },
      schedule: (run) => frames.push(run),
    },
    () => behind++,
    limit,
    backlog_limit,
    piece,
  );
  const parse = () => {
    const done = parsed;
    parsed = undefined;
    done?.();
  };
  if (after_buffer) {
    pacer.push("$");
    parse();
    pieces.splice(0);
    buffers.splice(0);
  }
  return {
    pacer,
    /** What was written as a view's first output. */
    buffers,
    get writes() {
      return pieces.map((frame) => frame.join(""));
    },
    pieces,
    frames,
    behind: () => behind,
    frame: () => frames.splice(0).forEach((run) => run()),
    parse,
  };
}

it("joins the chunks of one frame into one write and waits for the widget before the next", () => {
  const h = harness(100);
  h.pacer.push("a");
  h.pacer.push("b");
  expect(h.frames).toHaveLength(1);
  h.frame();
  expect(h.writes).toEqual(["ab"]);
  h.pacer.push("c");
  expect(h.frames).toHaveLength(0);
  h.parse();
  h.frame();
  expect(h.writes).toEqual(["ab", "c"]);
  h.parse();
  expect(h.frames).toHaveLength(0);
});

it("hands a burst over in order, at most the limit per frame, never cutting a character in two", () => {
  const h = harness(7, 1_000_000, 3);
  const chunks = ["0123", "456789ab", "c😀d", "ef", "😀😀😀😀", "g"];
  chunks.forEach((chunk) => h.pacer.push(chunk));
  while (h.frames.length > 0) {
    h.frame();
    h.parse();
  }
  expect(h.writes.join("")).toBe(chunks.join(""));
  for (const write of h.writes) {
    expect(write.length).toBeLessThanOrEqual(7);
    expect(write).toBe(Array.from(write).join(""));
    expect(/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(write)).toBe(false);
  }
  for (const piece of h.pieces.flat()) expect(/^[\udc00-\udfff]|[\ud800-\udbff]$/.test(piece)).toBe(false);
  expect(h.pacer.backlog).toBe(0);
});

it("hands a frame's output over in pieces, in order, and waits for the last one before the next frame", () => {
  const h = harness(10, 1_000_000, 3);
  h.pacer.push("0123");
  h.pacer.push("456789abcdef");
  h.frame();
  expect(h.pieces).toEqual([["012", "345", "678", "9"]]);
  h.pacer.push("ghi");
  h.frame();
  expect(h.pieces).toHaveLength(1);
  h.parse();
  h.frame();
  h.parse();
  expect(h.pieces).toEqual([
    ["012", "345", "678", "9"],
    ["abc", "def", "ghi"],
  ]);
  expect(h.pacer.backlog).toBe(0);
});

it("writes a view's first output, the pane's buffer, at once and whole; live output follows it in order", () => {
  const h = harness(100, 1_000_000, 3, false);
  h.pacer.push("the buffer");
  expect(h.pieces).toEqual([["the buffer"]]);
  expect(h.buffers).toEqual(["the buffer"]);
  h.pacer.push("live");
  h.pacer.push("!");
  h.frame();
  expect(h.pieces).toHaveLength(1);
  h.parse();
  h.frame();
  h.parse();
  expect(h.pieces).toEqual([["the buffer"], ["liv", "e!"]]);
  expect(h.buffers).toEqual(["the buffer"]);
  expect(h.frames).toHaveLength(0);

  // An empty buffer is a view's first output too: what follows is live.
  const empty = harness(100, 1_000_000, 3, false);
  empty.pacer.push("");
  empty.pacer.push("live");
  expect(empty.pieces).toEqual([]);
  empty.frame();
  expect(empty.pieces).toEqual([["liv", "e"]]);
});

it("writes a replay as a buffer once the widget is free, drops the output it stands for, and keeps later output apart", () => {
  const h = harness(100);
  h.pacer.push("old");
  h.frame();
  h.pacer.push("waiting");
  h.pacer.push("the buffer again", true);
  h.pacer.push("live");
  h.frame();
  expect(h.writes).toEqual(["old"]);
  h.parse();
  expect(h.buffers).toEqual(["the buffer again"]);
  h.parse();
  h.frame();
  h.parse();
  expect(h.writes).toEqual(["old", "the buffer again", "live"]);
  expect(h.pacer.backlog).toBe(0);
});

it("drops a backlog beyond its bound, says so once, and takes output again when resumed", () => {
  const h = harness(4, 8);
  h.pacer.push("0123");
  h.frame();
  h.pacer.push("45678");
  h.pacer.push("9abc");
  expect(h.behind()).toBe(1);
  h.pacer.push("lost");
  h.parse();
  h.frame();
  expect(h.writes).toEqual(["0123"]);
  expect(h.behind()).toBe(1);
  h.pacer.resume();
  h.pacer.push("fresh");
  expect(h.writes).toEqual(["0123", "fres"]);
  expect(h.buffers).toEqual(["fres"]);
  h.frame();
  h.parse();
  h.frame();
  expect(h.writes).toEqual(["0123", "fres", "h"]);
});

it("writes nothing once stopped", () => {
  const h = harness(100);
  h.pacer.push("a");
  h.pacer.stop();
  h.frame();
  h.pacer.push("b");
  h.frame();
  expect(h.writes).toEqual([]);
});

const key = (type: string, key: string, shiftKey = false, ctrlKey = false) => ({ type, key, shiftKey, ctrlKey, altKey: false, metaKey: false });

it.each([
  { event: key("keydown", "Enter", true), result: { widget: false, send: "\x1b\r" } },
  { event: key("keypress", "Enter", true), result: { widget: false } },
  { event: key("keyup", "Enter", true), result: { widget: false } },
  { event: key("keydown", "Enter"), result: { widget: true } },
  { event: key("keydown", "Enter", true, true), result: { widget: true } },
  { event: key("keydown", "A", true), result: { widget: true } },
])("$event.type of $event.key (shift $event.shiftKey) goes to the widget: $result.widget", ({ event, result }) => {
  expect(terminal_key(event)).toEqual(result);
});
