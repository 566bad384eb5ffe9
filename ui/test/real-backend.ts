import { spawn, type ChildProcess } from "node:child_process";
import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as net from "node:net";
import * as path from "node:path";
import type { Fixture } from "./fixture";

/**
 * The real application as the backend of a Node test: `build/bin/varnok` started without a
 * display on the fixture's home and state root, its test bridge connected, the session host's
 * commands sent to it and its events delivered to the page code's listeners. The fake agents
 * of the end-to-end tests come first on its PATH.
 */

const REPO = path.resolve(import.meta.dirname, "../..");
export const VARNOK_BIN = process.env.VARNOK_BIN ?? path.join(REPO, "build/bin/varnok");
const FAKE_AGENT = path.join(REPO, "tests/e2e/fakes/fake_agent.py");

/** Whether the application is built, so the tests that need it can run. */
export const BACKEND_BUILT = fs.existsSync(VARNOK_BIN);

/** The commands the page code sends to the real backend; files and git stay with the Node bridge. */
const BACKEND_COMMANDS = [
  "open_window",
  "watch_window",
  "capture",
  "kill_window",
  "is_dead",
  "has_window",
  "list_windows",
  "free_port",
  "claude_action",
  "codex_action",
  "claude_write",
  "claude_kill",
  "turns_running",
  "versions",
  "mcp_server",
  "codex_link_auth",
  "run_setup",
];

export interface RealBackend {
  /** Where the fake agents leave their records and read their streams. */
  agent_dir: string;
  /** Every event the backend sent, in order. */
  events: { event: string; payload: unknown }[];
  stop(): Promise<void>;
}

async function fake_agents(dir: string): Promise<string> {
  const bin = path.join(dir, "agent-bin");
  await fsp.mkdir(bin, { recursive: true });
  for (const name of ["claude", "codex"]) await fsp.symlink(FAKE_AGENT, path.join(bin, name));
  return bin;
}

async function connect(socket_path: string, app: ChildProcess): Promise<net.Socket> {
  for (let attempt = 0; attempt < 400; attempt++) {
    if (app.exitCode !== null) throw new Error(`varnok exited ${app.exitCode} before its test bridge listened`);
    try {
      return await new Promise<net.Socket>((resolve, reject) => {
        const socket = net.connect(socket_path, () => resolve(socket));
        socket.once("error", reject);
      });
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
  }
  throw new Error("varnok's test bridge never listened");
}

export async function start_real_backend(f: Fixture, env: Record<string, string> = {}): Promise<RealBackend> {
  const scratch = await fsp.mkdtemp(path.join(f.home, "backend-"));
  const agent_dir = path.join(scratch, "agents");
  await fsp.mkdir(agent_dir);
  const socket_path = path.join(scratch, "bridge.sock");
  const app = spawn(VARNOK_BIN, [], {
    env: {
      ...process.env,
      DISPLAY: "",
      WAYLAND_DISPLAY: "",
      VARNOK_HOME: f.root,
      HOME: f.home,
      VARNOK_TEST_BRIDGE: socket_path,
      PATH: `${await fake_agents(scratch)}:${process.env.PATH}`,
      FAKE_AGENT_DIR: agent_dir,
      ...env,
    },
    stdio: "ignore",
  });
  const socket = await connect(socket_path, app);
  const waiting = new Map<number, { resolve(value: unknown): void; reject(error: unknown): void }>();
  const events: RealBackend["events"] = [];
  let next_id = 1;
  let buffer = "";
  socket.setEncoding("utf8");
  socket.on("data", (chunk: string) => {
    buffer += chunk;
    let end: number;
    while ((end = buffer.indexOf("\n")) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      if ("event" in message) {
        events.push(message);
        f.bridge.emit(message.event, message.payload);
      } else if (waiting.has(message.id)) {
        const call = waiting.get(message.id)!;
        waiting.delete(message.id);
        if ("err" in message) call.reject(new Error(message.err));
        else call.resolve(message.ok);
      }
    }
  });
  const call = (cmd: string, args: Record<string, unknown>) =>
    new Promise((resolve, reject) => {
      const id = next_id++;
      waiting.set(id, { resolve, reject });
      socket.write(JSON.stringify({ id, cmd, args }) + "\n");
    });
  for (const cmd of BACKEND_COMMANDS) f.bridge.commands[cmd] = (args) => call(cmd, args);
  return {
    agent_dir,
    events,
    async stop() {
      await call("plugin:process|exit", { code: 0 }).catch(() => undefined);
      socket.destroy();
      if (app.exitCode === null) {
        const exited = new Promise((resolve) => app.once("exit", resolve));
        const timer = setTimeout(() => app.kill("SIGKILL"), 5000);
        await exited;
        clearTimeout(timer);
      }
    },
  };
}
