import { mkdir, writeFile } from "node:fs/promises";
import { dirname, join } from "node:path";
import type { Handler } from "./fake-backend";

/**
 * A machine with one open project and a started card in Development whose agent session runs:
 * its hooks reported a transcript with a few rows, and the session host lists its session.
 */
export const PROJECT = "p0000001";
export const CARD = "c0000001";
export const SESSION = "7c1e2a90-5b3d-4c8e-a1f2-0d9e8b7c6a54";

async function write_json(file: string, value: unknown): Promise<void> {
  await mkdir(dirname(file), { recursive: true });
  await writeFile(file, JSON.stringify(value, null, 2) + "\n");
}

async function write_lines(file: string, values: unknown[]): Promise<void> {
  await mkdir(dirname(file), { recursive: true });
  await writeFile(file, values.map((value) => JSON.stringify(value) + "\n").join(""));
}

export async function write_started_card(home: string): Promise<{ worktree: string; transcript: string }> {
  const state = join(home, ".varnok");
  const project_dir = join(state, "projects", PROJECT);
  const worktree = join(project_dir, "work", CARD, "api");
  const transcript = join(home, ".claude", "projects", worktree.replace(/[^A-Za-z0-9]/g, "-"), `${SESSION}.jsonl`);
  await write_json(join(state, "active.json"), { activeProjectId: PROJECT, maxConcurrent: 3 });
  await write_json(join(project_dir, "project.json"), { name: "Shop", repos: [{ name: "api", path: join(home, "src", "api"), defaultBranch: "main" }] });
  await write_json(join(project_dir, "board.json"), {
    version: 2,
    tasks: [
      {
        id: CARD,
        title: "Fix the login form",
        body: "Please.",
        column: "development",
        createdAt: "2026-05-01T09:00:00.000Z",
        repos: ["api"],
        baseByRepo: { api: "main" },
        branch: `varnok/${CARD}-fix-the-login-form`,
        started: true,
        ranAt: "2026-05-01T09:01:00.000Z",
        agent: "claude",
        claudeSessionId: SESSION,
      },
    ],
  });
  await mkdir(worktree, { recursive: true });
  await write_lines(transcript, [
    { type: "user", cwd: worktree, message: { role: "user", content: "Fix the login form, please." } },
    {
      type: "assistant",
      cwd: worktree,
      message: {
        id: "msg_1",
        model: "claude-opus-4-7",
        content: [
          { type: "text", text: "Looking at **the form** first." },
          { type: "tool_use", id: "t1", name: "Read", input: { file_path: `${worktree}/src/login.ts` } },
        ],
        usage: { input_tokens: 10, output_tokens: 20, cache_read_input_tokens: 0, cache_creation_input_tokens: 100 },
      },
    },
    { type: "user", cwd: worktree, message: { role: "user", content: [{ type: "tool_result", tool_use_id: "t1", content: "export function login() {}" }] } },
  ]);
  const at = Math.floor(Date.parse("2026-05-01T09:02:00.000Z") / 1000);
  await write_lines(join(project_dir, "events", `${CARD}.jsonl`), [
    { at, hook: { session_id: SESSION, transcript_path: transcript, cwd: worktree, hook_event_name: "Stop" } },
  ]);
  return { worktree, transcript };
}

/** The session host with the card's session alive. */
export function live_session_handlers(): Record<string, Handler> {
  return {
    list_sessions: () => [`varnok-${CARD}`],
    has_session: () => true,
    has_window: () => true,
  };
}
