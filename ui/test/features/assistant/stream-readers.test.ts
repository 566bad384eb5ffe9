import { describe, expect, it } from "vitest";
import { read_claude_stream_line, stream_user_line } from "../../../src/features/assistant/stream-readers";
import type { TranscriptEntry } from "../../../src/features/transcript";

const line = (value: object) => JSON.stringify(value);
const user: TranscriptEntry = { kind: "user", text: "hi" };

/** Folds the lines one by one, as the conversation does; answers the last step with the entries. */
function fold(read: typeof read_claude_stream_line, lines: string[], start: TranscriptEntry[] = [user]) {
  let entries = start;
  let last = read(entries, "");
  const called: string[] = [];
  for (const text of lines) {
    last = read(entries, text);
    entries = last.entries;
    called.push(...(last.called ?? []));
  }
  return { ...last, called };
}

const delta = (text: string) => line({ type: "stream_event", event: { type: "content_block_delta", delta: { type: "text_delta", text } } });
const block_start = line({ type: "stream_event", event: { type: "content_block_start", content_block: { type: "text" } } });
const said = (text: string) => line({ type: "assistant", message: { content: [{ type: "text", text }] } });
const tool = (id: string, name: string, input: object) => line({ type: "assistant", message: { content: [{ type: "tool_use", id, name, input }] } });
const result = (id: string, content: unknown) => line({ type: "user", message: { content: [{ type: "tool_result", tool_use_id: id, content }] } });

describe("Claude Code's stream", () => {
  const cases: { name: string; lines: string[]; entries: TranscriptEntry[]; session?: string; done?: boolean; error?: string; called?: string[] }[] = [
    { name: "a line that is not JSON", lines: ["not json"], entries: [user] },
    { name: "the init line", lines: [line({ type: "system", subtype: "init", session_id: "s-1" })], entries: [user], session: "s-1" },
    {
      name: "streamed text, then the whole message",
      lines: [block_start, delta("Hel"), delta("lo"), said("Hello")],
      entries: [user, { kind: "text", text: "Hello" }],
    },
    {
      name: "text streaming still",
      lines: [block_start, delta("Hel")],
      entries: [user, { kind: "text", text: "Hel", open: true }],
    },
    {
      name: "two identical calls in a row, then their results",
      lines: [tool("a", "mcp__varnok__get_task", { id: "x1" }), tool("b", "mcp__varnok__get_task", { id: "x1" }), result("a", "[1]"), result("b", [{ type: "text", text: "ok" }])],
      entries: [user, { kind: "tool", ids: ["a", "b"], name: "get_task", count: 2, args: "x1", results: ["[1]", "ok"], done: 2 }],
      called: ["get_task", "get_task"],
    },
    {
      name: "a successful result after only tool calls",
      lines: [tool("a", "Bash", { command: "ls" }), line({ type: "result", subtype: "success", session_id: "s-2" })],
      entries: [user, { kind: "tool", ids: ["a"], name: "Bash", count: 1, args: "ls", results: [], done: 0 }, { kind: "note", text: "The turn ended without a reply." }],
      session: "s-2",
      done: true,
      called: ["Bash"],
    },
    {
      name: "an error result repeating the last text",
      lines: [said("Rate limited"), line({ type: "result", subtype: "error_during_execution", is_error: true, result: "Rate limited" })],
      entries: [user, { kind: "note", text: "Rate limited" }],
      done: true,
      error: "error_during_execution",
    },
    {
      name: "an error result without text or subtype",
      lines: [line({ type: "result", is_error: true })],
      entries: [user, { kind: "note", text: "Turn ended: " }],
      done: true,
      error: "error",
    },
    {
      name: "a result saying the agent is signed out",
      lines: [line({ type: "result", is_error: true, subtype: "success", result: "Invalid API key · Not logged in · Please run /login" })],
      entries: [user, { kind: "note", text: expect.stringContaining("is installed but not logged in") as unknown as string }],
      done: true,
      error: "success",
    },
  ];

  it.each(cases)("$name", ({ lines, entries, session, done, error, called }) => {
    const step = fold(read_claude_stream_line, lines);
    expect(step.entries).toEqual(entries);
    expect(step.sessionId).toBe(session);
    expect(step.done).toBe(done);
    expect(step.error).toBe(error);
    expect(step.called).toEqual(called ?? []);
  });

  it("writes a message as one stream-JSON user line", () => {
    expect(stream_user_line('say "hi"')).toBe('{"type":"user","message":{"role":"user","content":[{"type":"text","text":"say \\"hi\\""}]}}\n');
  });
});
