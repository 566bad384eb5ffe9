import { spawn, type ChildProcess } from "node:child_process";
import * as fs from "node:fs";
import * as path from "node:path";
import { createInterface } from "node:readline";
import type { NodeBridge } from "../../../node-bridge";

/** The end-to-end tests' fake agent, which also plays the assistant's stream-JSON turns. */
export const FAKE_AGENT = path.resolve(__dirname, "../../../../../tests/e2e/fakes/fake_agent.py");

/**
 * The session host's agent-process commands over real processes: `claude` and `codex` are the
 * fake agent, found first on PATH in `bin`, started with the arguments the backend gives the
 * assistant's processes; their lines and ends come back as the backend's events.
 */
export interface FakeAgents {
  bin: string;
  /** Where the fakes leave their records (FAKE_AGENT_DIR). */
  records: string;
  /** Every start: program, arguments, the environment changes given. */
  starts: { program: string; args: string[]; env: Record<string, string>; cwd: string }[];
  /** Environment for every fake (FAKE_STREAM and the like). */
  env: Record<string, string>;
  /** Writes the turns the next fakes replay. */
  script(turns: unknown[][]): void;
  running(): number;
  stop(): void;
}

function listener_bus(bridge: NodeBridge) {
  const listeners = new Map<string, Set<(event: { event: string; payload: unknown }) => void>>();
  bridge.listen = (event, fn) => {
    const set = listeners.get(event) ?? new Set();
    set.add(fn);
    listeners.set(event, set);
    return () => set.delete(fn);
  };
  return (event: string, payload: unknown) => {
    for (const fn of [...(listeners.get(event) ?? [])]) fn({ event, payload });
  };
}

function claude_args(a: Record<string, any>): string[] {
  const args = ["--print", "--verbose", "--output-format", "stream-json", "--input-format", "stream-json", "--include-partial-messages"];
  args.push("--settings", a.settings, "--append-system-prompt-file", a.instructions, "--mcp-config", a.mcp);
  if (a.model) args.push("--model", a.model);
  if (a.resume) args.push("--resume", a.resume);
  return args;
}

function codex_args(a: Record<string, any>): string[] {
  const args = ["exec", "--json", "--sandbox", "read-only"];
  for (const dir of a.others ?? []) args.push("--add-dir", dir);
  if (a.model) args.push("--model", a.model);
  if (a.resume) args.push("resume", a.resume, "-");
  return args;
}

export function fake_agents(bridge: NodeBridge, home: string): FakeAgents {
  const emit = listener_bus(bridge);
  const bin = path.join(home, "fake-bin");
  const records = path.join(home, "fake-records");
  fs.mkdirSync(bin, { recursive: true });
  fs.mkdirSync(records, { recursive: true });
  for (const name of ["claude", "codex"]) fs.symlinkSync(FAKE_AGENT, path.join(bin, name));
  const children = new Map<string, ChildProcess>();
  const agents: FakeAgents = {
    bin,
    records,
    starts: [],
    env: {},
    script(turns) {
      const file = path.join(home, `stream-${agents.starts.length}-${Date.now()}.json`);
      fs.writeFileSync(file, JSON.stringify(turns));
      agents.env.FAKE_STREAM = file;
    },
    running: () => children.size,
    stop() {
      for (const child of children.values()) child.kill("SIGKILL");
    },
  };
  const start = (program: string, a: Record<string, any>, args: string[], input?: string) => {
    agents.starts.push({ program, args, env: a.env ?? {}, cwd: a.cwd });
    const env = { ...process.env, HOME: home, PATH: `${bin}:${process.env.PATH}`, FAKE_AGENT_DIR: records, ...agents.env, ...(a.env ?? {}) };
    const child = spawn(path.join(bin, program), args, { cwd: a.cwd, env, stdio: ["pipe", "pipe", "pipe"] });
    children.set(a.id, child);
    createInterface({ input: child.stdout! }).on("line", (line) => emit(`claude:${a.id}`, line));
    createInterface({ input: child.stderr! }).on("line", (line) => emit(`claude:${a.id}:err`, line));
    child.on("close", (code) => {
      children.delete(a.id);
      emit(`claude:${a.id}:exit`, { code: code ?? 1, error: null });
    });
    if (input !== undefined) child.stdin!.end(input);
    return null;
  };
  Object.assign(bridge.commands, {
    claude_assistant: (a) => start("claude", a, claude_args(a)),
    codex_assistant: (a) => start("codex", a, codex_args(a), a.prompt),
    claude_write: (a) => {
      const child = children.get(a.id);
      if (!child) throw new Error("no such session");
      child.stdin!.write(a.data);
      return null;
    },
    claude_kill: (a) => {
      children.get(a.id)?.kill("SIGKILL");
      return null;
    },
  } satisfies NodeBridge["commands"]);
  return agents;
}

/** Resolves once `check` holds, polling every 20 ms for up to 15 s. */
export async function until(check: () => boolean, what = "the condition"): Promise<void> {
  const deadline = Date.now() + 15_000;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
