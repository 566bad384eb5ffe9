import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  find_rollout_by_session,
  follow_codex_rollout,
  list_rollout_files,
  RolloutSessions,
} from "../../../src/features/transcript/codex-rollouts";
import type { TranscriptState } from "../../../src/features/transcript/transcript-model";
import { use_fixture, write_text } from "../../fixture";

const f = use_fixture();
const home = () => path.join(f.root, "codex");
const worktree = (card: string) => path.join(f.root, "projects", "p1", "work", card, "api");
const meta = (cwd: string) => JSON.stringify({ type: "session_meta", payload: { id: "x", cwd, instructions: "i".repeat(100_000) } }) + "\n";
const agent_says = (text: string) =>
  JSON.stringify({ type: "event_msg", payload: { type: "item_completed", item: { type: "AgentMessage", content: [{ text }] } } }) + "\n";

async function rollout(day: string, name: string, text: string): Promise<string> {
  const file = path.join(home(), "sessions", day, name);
  await write_text(file, text);
  return file;
}

it("lists the rollout files of a home newest first, three folder levels down, .jsonl only", async () => {
  const older = await rollout("2026/04/30", "rollout-2026-04-30T09-00-00-a.jsonl", "");
  const newer = await rollout("2026/05/01", "rollout-2026-05-01T08-00-00-b.jsonl", "");
  const newest = await rollout("2026/05/01", "rollout-2026-05-01T09-00-00-c.jsonl", "");
  await rollout("2026/05/01", "notes.txt", "");
  await write_text(path.join(home(), "sessions", "2026", "stray.jsonl"), "");
  expect(await list_rollout_files(home())).toEqual([newest, newer, older]);
  expect(await list_rollout_files(path.join(f.root, "codex-action"))).toEqual([]);
  expect(await find_rollout_by_session(home(), "b")).toBe(newer);
});

it("finds the newest session begun in a directory, once its first line is whole", async () => {
  const rollouts = new RolloutSessions();
  await rollout("2026/05/01", "rollout-2026-05-01T08-00-00-a.jsonl", meta(worktree("c1")));
  const whole = meta(worktree("c2"));
  const growing = await rollout("2026/05/01", "rollout-2026-05-01T09-00-00-b.jsonl", whole.slice(0, 70_000));
  expect(await rollouts.find_codex_rollout(f.store.root, worktree("c2"))).toBeUndefined();
  await fsp.appendFile(growing, whole.slice(70_000));
  expect(await rollouts.find_codex_rollout(f.store.root, worktree("c2"))).toBe(growing);
  expect(await rollouts.find_codex_rollout(f.store.root, worktree("c3"))).toBeUndefined();
});

describe("follow_codex_rollout", () => {
  let stop: (() => void) | undefined;
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    stop?.();
    vi.useRealTimers();
  });

  it("waits for a Codex card's rollout file and then follows it", async () => {
    const states: TranscriptState[] = [];
    stop = await follow_codex_rollout(f.store.root, new RolloutSessions(), { project: "p1", card: "c1", repo: "api" }, (s) => states.push(s), () => undefined);
    expect(states).toEqual([]);
    await rollout("2026/05/01", "rollout-2026-05-01T08-00-00-a.jsonl", meta(worktree("c1")) + agent_says("Hello."));
    await vi.advanceTimersByTimeAsync(1500);
    await vi.waitFor(() => expect(states.at(-1)?.entries).toEqual([{ kind: "text", text: "Hello." }]));
    expect(states.at(-1)?.cwd).toBe(worktree("c1"));
  });
});
