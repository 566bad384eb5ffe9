/**
 * Figures of the UI data layer, printed:
 *   - one tail run on a 50 MB event log that grew by one line (reads only the new bytes);
 *   - save_board of a 1,000-card board, from the call to the renamed file;
 *   - one card changed on a window's held 1,000-card board: written when nobody else wrote the
 *     file since, and merged into it when another writer did.
 * Run from ui/: npm run bench
 */
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { performance } from "node:perf_hooks";
import { Boards } from "../../ui/src/store/board";
import { HeldBoard } from "../../ui/src/store/held-board";
import { pretty_json } from "../../ui/src/store/json";
import type { Board, Task } from "../../ui/src/store/board-types";
import { LogTail } from "../../ui/src/store/events/tail";
import { event_log_file } from "../../ui/src/store/paths";
import { resolveHome, type StateRoot } from "../../ui/src/store/root";
import { node_bridge } from "../../ui/test/node-bridge";

const RUNS = 25;

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  return `median ${median.toFixed(2)} ms, max ${sorted[sorted.length - 1].toFixed(2)} ms over ${times.length} runs`;
}

function hook_line(i: number): string {
  const payload = {
    session_id: "0b6f8a52-3c1e-4d8e-9f3a-2b7c1d4e5f60",
    transcript_path: "/home/u/.claude/projects/-home-u-src-app/0b6f8a52-3c1e-4d8e-9f3a-2b7c1d4e5f60.jsonl",
    hook_event_name: "PostToolUse",
    tool_name: "Edit",
    tool_input: { file_path: `/home/u/src/app/src/module_${i % 97}.ts` },
  };
  return JSON.stringify({ at: 1_700_000_000 + i, hook: payload }) + "\n";
}

async function bench_tail(root: StateRoot, bridge: ReturnType<typeof node_bridge>): Promise<void> {
  const file = await event_log_file(root, { project: "bench001", log: "big" });
  const chunk: string[] = [];
  let lines = 0;
  let size = 0;
  const fd = fs.openSync(file, "w");
  while (size < 50 * 1024 * 1024) {
    const line = hook_line(lines++);
    chunk.push(line);
    size += Buffer.byteLength(line);
    if (chunk.length === 10_000) fs.writeSync(fd, chunk.splice(0).join(""));
  }
  fs.writeSync(fd, chunk.join(""));
  fs.closeSync(fd);

  let handed = 0;
  const tail = new LogTail(file, { handler: (batch) => void (handed += batch.length) }, lines);
  let start = performance.now();
  await tail.run();
  const first = performance.now() - start;

  const times: number[] = [];
  let bytes_read = 0;
  for (let i = 0; i < RUNS; i++) {
    const line = hook_line(lines++);
    fs.appendFileSync(file, line);
    const calls_before = bridge.calls.length;
    start = performance.now();
    await tail.run();
    times.push(performance.now() - start);
    bytes_read = bridge.calls
      .slice(calls_before)
      .filter((c) => c.cmd === "plugin:fs|read")
      .reduce((sum, c) => sum + (c.args.len as number), 0);
    if (bytes_read !== Buffer.byteLength(line)) throw new Error(`read ${bytes_read} bytes for a ${Buffer.byteLength(line)}-byte line`);
  }
  if (handed !== RUNS) throw new Error(`handed ${handed} lines, expected ${RUNS}`);
  console.log(`tail_events, log of ${(size / 1024 / 1024).toFixed(1)} MB (${lines - RUNS} lines):`);
  console.log(`  first run (reads the whole log once): ${first.toFixed(1)} ms`);
  console.log(`  one run after one appended line (${bytes_read} bytes read): ${summary(times)}  [limit 5 ms]`);
}

function card(i: number): Task {
  const id = i.toString(16).padStart(8, "0");
  return {
    id,
    title: `Card number ${i}: make the importer handle very long file names`,
    body: "Steps to reproduce:\n1. Open the importer.\n2. Pick a file whose name is longer than 200 characters.\n3. Watch it fail.\n",
    repos: ["api", "web"],
    baseByRepo: { api: "main", web: "main" },
    branch: `varnok/${id}-card-number-${i}`,
    agent: "claude",
    column: ["backlog", "ready", "development", "review", "approved", "done"][i % 6],
    createdAt: "2026-01-01T10:00:00.000Z",
    lastActor: "agent",
    lastActedAt: "2026-01-02T11:00:00.000Z",
    port: 14200 + (i % 800),
    started: true,
    consumedEvents: 120 + i,
    usage: { input: 120_000, output: 8_000, cacheRead: 900_000, cacheWrite: 40_000, model: "opus" },
    stats: { added: 240, removed: 31 },
    draft: [
      {
        id: `c${id.slice(1)}`,
        status: "answered",
        replies: [{ at: 1_700_000_100, from: "agent", body: "Done, the limit is now 4,096 characters." }],
        repo: "api",
        file: "src/importer.ts",
        changeKey: "I42",
        line: 42,
        context: "if (name.length > 200) throw new Error('too long');",
        body: "Why a limit at all?",
      },
    ],
    comments: 1,
  };
}

async function bench_save_board(root: StateRoot): Promise<void> {
  const boards = new Boards(root);
  const board: Board = { version: 2, tasks: Array.from({ length: 1000 }, (_, i) => card(i)), assistant: { auto: false, consumedEvents: 4 } };
  const times: number[] = [];
  const cpu_times: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    const cpu_start = process.cpuUsage();
    await boards.save_board("bench001", board);
    times.push(performance.now() - start);
    const cpu = process.cpuUsage(cpu_start);
    cpu_times.push((cpu.user + cpu.system) / 1000);
  }
  const serialising: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    const start = performance.now();
    pretty_json(board);
    serialising.push(performance.now() - start);
  }
  const file = path.join(root.path, "projects/bench001/board.json");
  console.log(`save_board, 1,000 cards (${(fs.statSync(file).size / 1024).toFixed(0)} KB file):`);
  console.log(`  call to renamed file: ${summary(times)}  [limit 30 ms]`);
  // On a busy machine the wall time mostly waits for a processor; the CPU time is the work itself.
  console.log(`  processor time of the same calls: ${summary(cpu_times)}`);
  console.log(`  of which the two-space JSON text alone: ${summary(serialising)}`);
}

async function bench_held_change(root: StateRoot): Promise<void> {
  const boards = new Boards(root);
  const start_board: Board = { version: 2, tasks: Array.from({ length: 1000 }, (_, i) => card(i)) };
  await boards.save_board("bench002", start_board);
  const stored = await boards.read_board("bench002");
  const held = new HeldBoard("bench002", stored.board, stored);
  held.connect(boards, () => undefined);
  const file = path.join(root.path, "projects/bench002/board.json");
  const change = (i: number): Board => ({
    ...held.board,
    tasks: held.board.tasks.map((one, index) => (index === i % 1000 ? { ...one, consumedEvents: (one.consumedEvents ?? 0) + 1 } : one)),
  });
  const alone: number[] = [];
  const merged: number[] = [];
  for (let i = 0; i < RUNS; i++) {
    let begin = performance.now();
    await held.change(change(i));
    alone.push(performance.now() - begin);
    // Another writer changes a card of its own between two writes of this window.
    const theirs = JSON.parse(fs.readFileSync(file, "utf8")) as Board;
    theirs.tasks[(i + 500) % 1000].title = `Renamed elsewhere ${i}`;
    fs.writeFileSync(file, pretty_json(theirs));
    begin = performance.now();
    await held.change(change(i + 1));
    merged.push(performance.now() - begin);
  }
  console.log("one card changed on a held board of 1,000 cards:");
  console.log(`  nobody else wrote the file: ${summary(alone)}`);
  console.log(`  another writer changed it (read, merged, written): ${summary(merged)}`);
}

async function main(): Promise<void> {
  // VARNOK_BENCH_DIR puts the files elsewhere, for example on a RAM disk to leave the disk out.
  const home = fs.mkdtempSync(path.join(process.env.VARNOK_BENCH_DIR ?? os.tmpdir(), "varnok-bench-"));
  try {
    const bridge = node_bridge(home).install();
    const root = await resolveHome();
    await bench_save_board(root);
    await bench_held_change(root);
    bridge.calls.length = 0;
    await bench_tail(root, bridge);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
