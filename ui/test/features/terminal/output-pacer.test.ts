import { expect, it } from "vitest";
import { OutputPacer } from "../../../src/features/terminal/output-pacer";
import { terminal_key } from "../../../src/features/terminal/terminal-keys";

/** A widget and a frame clock driven by the test. */
function harness(limit: number, backlog_limit = 1_000_000) {
  const writes: string[] = [];
  const frames: (() => void)[] = [];
  let behind = 0;
  let parsed: (() => void) | undefined;
  const pacer = new OutputPacer(
    {
      write: (data, done) => {
        expect(parsed).toBeUndefined();
        writes.push(data);
        parsed = done;
      },
      schedule: (run) => frames.push(run),
    },
    () => behind++,
    limit,
    backlog_limit,
  );
  return {
    pacer,
    writes,
    frames,
    behind: () => behind,
    frame: () => frames.splice(0).forEach((run) => run()),
    parse: () => {
      const done = parsed;
      parsed = undefined;
      done?.();
    },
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

it("hands a burst over in order, at most the limit per write, never cutting a character in two", () => {
  const h = harness(7);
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
