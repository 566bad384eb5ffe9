/**
 * Figures of the board controller, printed:
 *   - hook lines of a live card's log applied through the whole chain to the saved board, per second;
 *   - one move on a board of 1,000 cards, applied and saved;
 *   - opening a project of 1,000 cards, 20 of them with a live session and a 5 MB log: the time
 *     to the first board state drawn from the file, to the live state read, and to the whole open.
 * Run from ui/: npm run bench
 */
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { performance } from "node:perf_hooks";
import { AppStore } from "../../ui/src/store/app-store";
import type { Board, Task } from "../../ui/src/store/board-types";
import { resolveHome } from "../../ui/src/store/root";
import { BoardController, move_card, open_project, type BoardChrome } from "../../ui/src/features/board";
import { ProjectSession } from "../../ui/src/features/board/core/project-session";
import { apply_card_lines } from "../../ui/src/features/board/events/card-logs";
import { LogTail } from "../../ui/src/store/events/tail";
import { event_log_file } from "../../ui/src/store/paths";
import { node_bridge, type NodeBridge } from "../../ui/test/node-bridge";

const PROJECT = "b0a1d000";
const RUNS = 25;
const LIVE_CARDS = 20;

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms over ${times.length} runs`;
}

const card_id = (i: number) => i.toString(16).padStart(8, "0");

function cards(count: number): Task[] {
  return Array.from({ length: count }, (_, i) => ({
    id: card_id(i),
    title: `Card ${i}`,
    body: "A card of the benchmark board, with a body of a few words.",
    column: i < LIVE_CARDS ? "development" : "backlog",
    createdAt: "2026-12-01T10:00:00.000Z",
    repos: ["api"],
    baseByRepo: { api: "main" },
    agent: "claude",
    ...(i < LIVE_CARDS ? { started: true, ranAt: "2026-12-01T10:00:00.000Z", branch: `varnok/${card_id(i)}-card` } : {}),
  }));
}

function hook_line(i: number, event: string): string {
  const hook = {
    session_id: "0b6f8a52-3c1e-4d8e-9f3a-2b7c1d4e5f60",
    transcript_path: "/home/u/.claude/projects/-w/0b6f8a52-3c1e-4d8e-9f3a-2b7c1d4e5f60.jsonl",
    hook_event_name: event,
    tool_name: "Bash",
    tool_input: { command: `npm test -- module_${i % 97}` },
  };
  return JSON.stringify({ at: 1_700_000_000 + i, hook }) + "\n";
}

/** A log of about `bytes` of hook lines of a working agent. */
function write_log(file: string, bytes: number): number {
  const fd = fs.openSync(file, "w");
  let size = 0;
  let lines = 0;
  const chunk: string[] = [];
  while (size < bytes) {
    const line = hook_line(lines++, lines % 50 === 0 ? "Stop" : "PostToolUse");
    chunk.push(line);
    size += line.length;
    if (chunk.length === 5000) fs.writeSync(fd, chunk.splice(0).join(""));
  }
  fs.writeSync(fd, chunk.join(""));
  fs.closeSync(fd);
  return lines;
}

function quiet_chrome(): BoardChrome {
  return {
    report_error: (text) => console.error(`  (error line) ${text}`),
    clear_card_errors: () => undefined,
    add_toast: () => undefined,
    set_done_refusal: () => undefined,
    notify_need: () => undefined,
    start_refusal: async () => undefined,
    preferred_agent: () => "claude",
    clear_transient_view: () => undefined,
  };
}

/** The session host as the machine would answer: the first cards' sessions live, nothing else running. */
function serve_machine(bridge: NodeBridge): void {
  const live = Array.from({ length: LIVE_CARDS }, (_, i) => `varnok-${card_id(i)}`);
  Object.assign(bridge.commands, {
    list_sessions: () => live,
    has_session: () => true,
    machine_agents: () => LIVE_CARDS,
    turns_running: () => [],
    list_windows: () => [],
    kill_session: () => null,
    git_run: (a: { args: string[] }) => ({ code: 0, stdout: a.args[0] === "worktree" ? "" : "", stderr: "" }),
  });
}

async function bench_hook_lines(board: BoardController, session: ProjectSession, bridge: NodeBridge): Promise<void> {
  const count = 20_000;
  const file = await event_log_file(board.root, { project: PROJECT, log: card_id(0) });
  write_log(file, 0);
  fs.writeFileSync(file, Array.from({ length: count }, (_, i) => hook_line(i, i % 50 === 0 ? "Stop" : "PostToolUse")).join(""));
  board.live.set_live(PROJECT, card_id(0), { session: true, sub: "working" });
  const tail = new LogTail(file, { handler: (lines, total) => apply_card_lines(board, session, card_id(0), lines, total) }, 0);
  const start = performance.now();
  await tail.run();
  const seconds = (performance.now() - start) / 1000;
  const consumed = session.board.tasks[0].consumedEvents;
  console.log(`hook lines of a live card's log, through the chain to the saved board:`);
  console.log(`  ${count} lines in ${(seconds * 1000).toFixed(0)} ms: ${Math.round(count / seconds)} lines/s  [at least 10,000 lines/s]  (consumed ${consumed})`);
  void bridge;
}

async function bench_move(board: BoardController): Promise<void> {
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const card = card_id(100 + run);
    const start = performance.now();
    await move_card(board, card, "review");
    times.push(performance.now() - start);
  }
  console.log(`one move on a board of 1,000 cards, applied and saved:`);
  console.log(`  ${summary(times)}  [limit 30 ms]`);
}

async function bench_open(store: AppStore, chrome: BoardChrome): Promise<void> {
  const board = new BoardController(store, chrome);
  const project = JSON.parse(fs.readFileSync(path.join(store.root.path, "projects", PROJECT, "project.json"), "utf8"));
  let first_board = 0;
  let live_read = 0;
  const start = performance.now();
  const stop = board.subscribe(() => {
    const snapshot = board.snapshot();
    if (!first_board && snapshot.board.tasks.length > 0) first_board = performance.now() - start;
  });
  const stop_live = board.live.subscribe(() => {
    if (!live_read && Object.keys(board.live.project(PROJECT)).length > 0) live_read = performance.now() - start;
  });
  await open_project(board, { id: PROJECT, ...project });
  const whole = performance.now() - start;
  stop();
  stop_live();
  board.open_session()?.dispose();
  console.log(`opening a project of 1,000 cards, ${LIVE_CARDS} live with 5 MB logs:`);
  console.log(`  first board state drawn from the file: ${first_board.toFixed(0)} ms  [limit 300 ms]`);
  console.log(`  sessions shown: ${live_read.toFixed(0)} ms; the whole open (logs read, caught up): ${whole.toFixed(0)} ms`);
}

async function main(): Promise<void> {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "varnok-board-bench-"));
  const state = path.join(home, "state");
  try {
    const bridge = node_bridge(home).install();
    bridge.commands.varnok_home = () => state;
    serve_machine(bridge);
    const store = new AppStore(await resolveHome());
    const project_dir = path.join(state, "projects", PROJECT);
    fs.mkdirSync(path.join(project_dir, "events"), { recursive: true });
    fs.writeFileSync(path.join(project_dir, "project.json"), JSON.stringify({ name: "Bench", repos: [{ name: "api", path: home, defaultBranch: "main" }] }));
    const stored: Board = { version: 2, tasks: cards(1000) };
    fs.writeFileSync(path.join(project_dir, "board.json"), JSON.stringify(stored, null, 2) + "\n");
    // The logs were applied up to their end before the app closed.
    for (let i = 0; i < LIVE_CARDS; i++) {
      stored.tasks[i].consumedEvents = write_log(path.join(project_dir, "events", `${card_id(i)}.jsonl`), 5 * 1024 * 1024);
    }
    fs.writeFileSync(path.join(project_dir, "board.json"), JSON.stringify(stored, null, 2) + "\n");
    const chrome = quiet_chrome();

    await bench_open(store, chrome);

    const board = new BoardController(new AppStore(store.root), chrome);
    const session = new ProjectSession({ id: PROJECT, name: "Bench", repos: [] }, stored);
    board.enter(session);
    board.set_cap(0);
    await bench_move(board);
    await bench_hook_lines(board, session, bridge);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

await main();
