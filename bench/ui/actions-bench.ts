/**
 * Figures of the action runs, printed:
 *   - a command run's overhead from the button to its window's first byte, beyond the command
 *     itself, on a started card, through the real backend (build/bin/varnok, or VARNOK_BIN);
 *   - the one-shot turns' stream readers: recorded Claude Code and Codex lines read per second.
 * Run from ui/: npm run bench:actions
 */
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { performance } from "node:perf_hooks";
import { WindowActions } from "../../ui/src/features/actions";
import { claude_turn_reader, codex_turn_reader, type TurnReader } from "../../ui/src/features/actions/turn-readers";
import { BoardController, type BoardChrome } from "../../ui/src/features/board";
import { ProjectSession } from "../../ui/src/features/board/core/project-session";
import { AppStore } from "../../ui/src/store/app-store";
import type { Task } from "../../ui/src/store/board-types";
import { save_project, type Project } from "../../ui/src/store/projects";
import { resolveHome } from "../../ui/src/store/root";
import { serve_git } from "../../ui/test/git-backend";
import { node_bridge } from "../../ui/test/node-bridge";
import { BACKEND_BUILT, start_real_backend } from "../../ui/test/real-backend";

const PROJECT = "b0a1d019";
const CARD = "c0ffee19";
const RUNS = 20;
const STREAM_LINES = 200_000;
const STREAMS = path.join(import.meta.dirname, "../../ui/test/features/actions/streams");

const quiet: BoardChrome = {
  report_error: () => undefined,
  clear_card_errors: () => undefined,
  add_toast: () => undefined,
  set_done_refusal: () => undefined,
  notify_need: () => undefined,
  start_refusal: async () => undefined,
  preferred_agent: () => "claude",
  clear_transient_view: () => undefined,
};

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function now_ns(): bigint {
  return BigInt(Math.round((performance.timeOrigin + performance.now()) * 1e6));
}

async function bench_command_overhead(): Promise<void> {
  if (!BACKEND_BUILT) {
    console.log("command run overhead: skipped, build/bin/varnok is not built");
    return;
  }
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "varnok-actions-bench-"));
  try {
    const bridge = node_bridge(home).install();
    serve_git(bridge);
    const store = new AppStore(await resolveHome());
    const backend = await start_real_backend({ home, root: path.join(home, ".varnok"), bridge, store });
    try {
      const repo = path.join(home, "src", "api");
      fs.mkdirSync(repo, { recursive: true });
      const marks = path.join(home, "marks");
      fs.mkdirSync(marks);
      const project: Project = {
        id: PROJECT,
        name: "Bench",
        repos: [{ name: "api", path: repo, defaultBranch: "main" }],
        actions: [{ kind: "command", name: "Mark", command: `date +%s%N > ${marks}/$Run`, params: [{ name: "Run" }] }],
      };
      await save_project(store.root, project);
      const card: Task = { id: CARD, title: "Bench", body: "", column: "review", createdAt: "2026-12-01T10:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, started: true, branch: "b" };
      fs.mkdirSync(path.join(home, ".varnok", "projects", PROJECT, "work", CARD, "api"), { recursive: true });
      const board = new BoardController(store, quiet);
      board.enter(new ProjectSession(project, { version: 2, tasks: [card] }));
      const actions = new WindowActions(board, { agent_tool_problem: async () => undefined, show_window: () => undefined });
      actions.install();
      const overheads: number[] = [];
      // When the page asked the backend to open the window, from the press.
      const asked: number[] = [];
      let pressed_at = 0;
      // The two backend calls on the way to the window, timed as the page waits for them.
      const timed: Record<string, number[]> = { free_port: [], open_window: [] };
      for (const cmd of Object.keys(timed)) {
        const inner = bridge.commands[cmd];
        bridge.commands[cmd] = async (args) => {
          const started = performance.now();
          if (cmd === "open_window") asked.push(started - pressed_at);
          try {
            return await inner(args);
          } finally {
            timed[cmd].push(performance.now() - started);
          }
        };
      }
      for (let run = 0; run < RUNS; run++) {
        const pressed = now_ns();
        pressed_at = performance.now();
        await actions.cards.run_on(card, project.actions![0], { Run: String(run) });
        const mark = path.join(marks, String(run));
        while (!fs.existsSync(mark) || fs.readFileSync(mark, "utf8").trim() === "") await new Promise((resolve) => setTimeout(resolve, 5));
        overheads.push(Number(BigInt(fs.readFileSync(mark, "utf8").trim()) - pressed) / 1e6);
      }
      console.log(`command run, button to the window's first byte (the shell started, date run): median ${median(overheads).toFixed(1)} ms, max ${Math.max(...overheads).toFixed(1)} ms over ${RUNS} runs`);
      console.log(`  the page's own part, button to asking for the window: median ${median(asked).toFixed(1)} ms`);
      for (const [cmd, list] of Object.entries(timed)) console.log(`  of which ${cmd}: median ${median(list).toFixed(1)} ms`);
    } finally {
      await backend.stop();
    }
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

function bench_reader(name: string, make: () => TurnReader, file: string): void {
  const recorded = fs.readFileSync(path.join(STREAMS, file), "utf8").split("\n").filter((line) => line !== "");
  const lines = Array.from({ length: STREAM_LINES }, (_, i) => recorded[i % recorded.length]);
  const times: number[] = [];
  for (let round = 0; round < 5; round++) {
    const reader = make();
    const started = performance.now();
    let shown = 0;
    for (const line of lines) shown += reader.line(line).length;
    times.push(performance.now() - started);
    if (shown === 0) throw new Error("the reader showed nothing");
  }
  console.log(`${name} stream reader: ${Math.round(STREAM_LINES / (median(times) / 1000)).toLocaleString("en")} lines per second (median of 5 passes over ${STREAM_LINES.toLocaleString("en")} lines)`);
}

bench_reader("Claude Code", claude_turn_reader, "claude-turn.jsonl");
bench_reader("Codex", () => codex_turn_reader("gpt-5-codex"), "codex-turn.jsonl");
await bench_command_overhead();
