/**
 * Figures of merging, printed:
 *   - a staleness refresh of 20 Approved cards × 3 repos, each repo with 5,000 commits, and
 *     how many refreshes the repo watches set off for batches of changes that leave the refs,
 *     the checked-out branch and the tracked files as they were;
 *   - the merge queue's own time over the git commands it runs, landing 10 cards × 3 repos
 *     pushed to a local bare origin (git's time measured in the same run, around each command).
 * Run from ui/: node test/run-module.mjs ../bench/ui/merge-bench.ts
 */
import { spawnSync } from "node:child_process";
import * as fs from "node:fs";
import * as os from "node:os";
import * as path from "node:path";
import { performance } from "node:perf_hooks";
import { BoardController, type BoardChrome } from "../../ui/src/features/board";
import { ProjectSession } from "../../ui/src/features/board/core/project-session";
import { watch_repo_refs } from "../../ui/src/features/board/polling/repo-watch";
import { request_staleness_refresh } from "../../ui/src/features/board/landing/staleness";
import { AppStore } from "../../ui/src/store/app-store";
import type { Board, Task } from "../../ui/src/store/board-types";
import type { Project, Repo } from "../../ui/src/store/projects";
import { resolveHome } from "../../ui/src/store/root";
import { git, git_async } from "../../ui/test/git-backend";
import { load_average } from "./machine-load";
import { pooled_git, type GitAnswer } from "./pooled-git";
import { node_bridge, type NodeBridge } from "../../ui/test/node-bridge";

const PROJECT = "b0a1d001";
const REPOS = ["api", "web", "docs"];
const HISTORY = 5_000;
const STALE_CARDS = 20;
const QUEUE_CARDS = 10;
const RUNS = 5;

const card_id = (i: number) => (0xc0000000 + i).toString(16);

function must(dir: string, ...args: string[]): string {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(`git ${args.join(" ")}: ${out.stderr}`);
  return out.stdout.trim();
}

/** A repository whose main has `HISTORY` commits over 50 files, written with fast-import. */
function make_history(dir: string): void {
  fs.mkdirSync(dir, { recursive: true });
  must(dir, "init", "-q", "-b", "main");
  must(dir, "config", "user.email", "b@example.com");
  must(dir, "config", "user.name", "b");
  const lines: string[] = [];
  for (let i = 1; i <= HISTORY; i++) {
    const message = `commit ${i}`;
    const content = `line ${i}\n`;
    lines.push(
      "commit refs/heads/main",
      `committer b <b@example.com> ${1_700_000_000 + i} +0000`,
      `data ${message.length}`,
      message,
      `M 100644 inline file-${i % 50}.txt`,
      `data ${content.length}`,
      content,
      "",
    );
  }
  const run = spawnSync("git", ["-C", dir, "fast-import", "--quiet"], { input: lines.join("\n") });
  if (run.status !== 0) throw new Error(run.stderr.toString());
  must(dir, "reset", "-q", "--hard", "main");
}

/** Cards in Approved, each started on its own branch with one commit in every repo; forked `behind` commits back. */
function approved_cards(state: string, repos: Repo[], first: number, count: number, behind: number): Task[] {
  const cards: Task[] = [];
  for (let i = first; i < first + count; i++) {
    const id = card_id(i);
    const branch = `varnok/${id}-card`;
    for (const repo of repos) {
      const worktree = path.join(state, "projects", PROJECT, "work", id, repo.name);
      must(repo.path, "worktree", "add", "-q", "-b", branch, worktree, `main~${behind}`);
      fs.writeFileSync(path.join(worktree, `${id}.txt`), `${id}\n`);
      must(worktree, "add", `${id}.txt`);
      must(worktree, "commit", "-q", "-m", `work of ${id}`);
    }
    cards.push({
      id,
      title: `Card ${i}`,
      body: "",
      column: "approved",
      createdAt: "2026-12-01T10:00:00.000Z",
      repos: repos.map((repo) => repo.name),
      baseByRepo: Object.fromEntries(repos.map((repo) => [repo.name, "main"])),
      started: true,
      branch,
      ranAt: "2026-12-01T10:00:00.000Z",
    });
  }
  return cards;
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

/** What the benchmark's git commands cost: their count and time, and each command's name in order. */
interface Spent {
  runs: number;
  ms: number;
  names: string[];
  /** How git is started: Node's spawn unless a measure says otherwise. */
  git: (dir: string, args: string[]) => Promise<GitAnswer>;
}

/** Git run for real, each command timed and several at once as the backend's workers run them; the session host idle. */
function serve(bridge: NodeBridge): Spent {
  const spent: Spent = { runs: 0, ms: 0, names: [], git: git_async };
  Object.assign(bridge.commands, {
    git_run: async (a: { dir: string; args: string[] }) => {
      const start = performance.now();
      const out = await spent.git(a.dir, a.args);
      spent.ms += performance.now() - start;
      spent.runs++;
      spent.names.push(a.args.find((arg) => !arg.startsWith("-")) ?? "");
      return out;
    },
    list_sessions: () => [],
    has_session: () => false,
    kill_session: () => null,
    list_windows: () => [],
    machine_agents: () => 0,
    turns_running: () => [],
  });
  return spent;
}

/** What one trivial git command costs on this machine right now: the floor under every figure here. */
function git_floor(dir: string): string {
  const times: number[] = [];
  for (let i = 0; i < 20; i++) {
    const start = performance.now();
    must(dir, "rev-parse", "HEAD");
    times.push(performance.now() - start);
  }
  return `a trivial git command takes ${median(times).toFixed(1)} ms here now`;
}

function median(times: number[]): number {
  return [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
}

async function open_board(store: AppStore, project: Project, tasks: Task[]): Promise<BoardController> {
  const board: Board = { version: 2, tasks };
  await store.boards.save_board(PROJECT, board);
  const controller = new BoardController(store, quiet_chrome());
  controller.enter(new ProjectSession(project, board));
  for (const card of tasks) controller.live.set_live(PROJECT, card.id, { worktree: true, worktreesLeft: card.repos.length });
  return controller;
}

/** One refresh asked for and waited on: its wall time, the git commands it ran and how many of each. */
async function timed_refresh(board: BoardController, spent: Spent): Promise<{ ms: number; runs: number; kinds: string }> {
  const before = spent.runs;
  const start = performance.now();
  await request_staleness_refresh(board);
  const ms = performance.now() - start;
  const counts = new Map<string, number>();
  for (const name of spent.names.slice(before)) counts.set(name, (counts.get(name) ?? 0) + 1);
  return { ms, runs: spent.runs - before, kinds: [...counts].map(([name, count]) => `${count} ${name}`).join(", ") };
}

/** A board opened afresh on the cards, refreshed as it opens, again with nothing moved, and after a base move. */
async function measure_refreshes(store: AppStore, project: Project, cards: Task[], spent: Spent): Promise<void> {
  const board = await open_board(store, project, cards);
  const first = await timed_refresh(board, spent);
  console.log(`  first after opening: ${first.ms.toFixed(0)} ms, ${first.runs} git commands  [limit 1,000 ms]  (behind ${board.live.record(PROJECT, cards[0].id).behind}; ${first.kinds})`);
  const again: { ms: number; runs: number }[] = [];
  for (let run = 0; run < RUNS; run++) again.push(await timed_refresh(board, spent));
  const times = again.map((refresh) => refresh.ms);
  console.log(`  nothing moved: median ${median(times).toFixed(0)} ms, max ${Math.max(...times).toFixed(0)} ms over ${RUNS} runs, ${again[0].runs} git commands a refresh  [limit 1,000 ms]`);
  must(project.repos[0].path, "commit", "-q", "--allow-empty", "-m", "a base move before the refresh");
  const moved = await timed_refresh(board, spent);
  console.log(`  after a base move in ${project.repos[0].name}: ${moved.ms.toFixed(0)} ms, ${moved.runs} git commands  [limit 1,000 ms]  (behind ${board.live.record(PROJECT, cards[0].id).behind}; ${moved.kinds})`);
  console.log(`  (${git_floor(project.repos[0].path)}; ${load_average()})`);
  board.open_session()?.dispose();
}

async function bench_staleness(store: AppStore, project: Project, spent: Spent, bridge: NodeBridge, state: string): Promise<void> {
  const cards = approved_cards(state, project.repos, 0, STALE_CARDS, 40);
  console.log(`staleness refresh of ${STALE_CARDS} Approved cards × ${REPOS.length} repos, ${HISTORY} commits each  (${load_average()}):`);
  await measure_refreshes(store, project, cards, spent);
  const pool = pooled_git();
  // The pool started and its first worker up, as the app's are long before a refresh.
  await pool.run(project.repos[0].path, ["rev-parse", "HEAD"]);
  spent.git = pool.run;
  console.log(`the same, with git started as the app's runner pool starts it (posix_spawn from a pool's workers; Node's spawn above starts one git at a time)  (${load_average()}):`);
  await measure_refreshes(store, project, cards, spent);
  spent.git = git_async;
  pool.stop();

  let calls = 0;
  const stops = [];
  for (const repo of project.repos) stops.push(await watch_repo_refs(repo.path, ["main"], () => calls++));
  const git_dirs = project.repos.map((repo) => path.join(repo.path, ".git"));
  const batches = 10;
  for (let batch = 0; batch < batches; batch++) {
    // Writes git makes without moving anything watched: an index refresh and a ref pack.
    for (const repo of project.repos) must(repo.path, "update-index", "--refresh");
    must(project.repos[0].path, "pack-refs", "--all");
    for (const dir of git_dirs) bridge.changed(dir);
    await new Promise((resolve) => setTimeout(resolve, 300));
  }
  const unchanged = calls;
  must(project.repos[0].path, "commit", "-q", "--allow-empty", "-m", "a base move");
  bridge.changed(path.join(project.repos[0].path, ".git", "refs", "heads"));
  bridge.changed(git_dirs[0]);
  await new Promise((resolve) => setTimeout(resolve, 600));
  for (const stop of stops) await stop();
  console.log(`refreshes the repo watches set off:`);
  console.log(`  ${unchanged} after ${batches} batches of changes in ${REPOS.length} repos that moved nothing watched  [expected 0]; ${calls - unchanged} after one base move`);
}

async function bench_queue(store: AppStore, project: Project, spent: Spent, state: string): Promise<void> {
  for (const repo of project.repos) {
    const bare = path.join(path.dirname(repo.path), `${repo.name}.git`);
    must(path.dirname(repo.path), "init", "-q", "--bare", "-b", "main", bare);
    must(repo.path, "remote", "add", "origin", bare);
    must(repo.path, "push", "-q", "-u", "origin", "main");
  }
  const cards = approved_cards(state, project.repos, 100, QUEUE_CARDS, 0);
  const board = await open_board(store, project, cards);
  const before = { ...spent };
  const start = performance.now();
  await board.run_merge_queue();
  const total = performance.now() - start;
  const git_ms = spent.ms - before.ms;
  const own = total - git_ms;
  const done = board.open_session()!.board.tasks.filter((card) => card.column === "done").length;
  console.log(`merge queue landing ${QUEUE_CARDS} cards × ${REPOS.length} repos, pushed to a bare origin:`);
  console.log(
    `  ${total.toFixed(0)} ms in all, ${git_ms.toFixed(0)} ms in ${spent.runs - before.runs} git commands, ${own.toFixed(0)} ms its own: ${((own / git_ms) * 100).toFixed(1)}% over git  [limit 10%]  (${done} landed)`,
  );
  console.log(`  (${git_floor(project.repos[0].path)})`);
  board.open_session()?.dispose();
}

async function main(): Promise<void> {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), "varnok-merge-bench-"));
  const state = path.join(home, "state");
  try {
    const bridge = node_bridge(home).install();
    bridge.commands.varnok_home = () => state;
    const spent = serve(bridge);
    const store = new AppStore(await resolveHome());
    const repos: Repo[] = REPOS.map((name) => ({ name, path: path.join(home, "src", name), defaultBranch: "main" }));
    for (const repo of repos) make_history(repo.path);
    const project: Project = { id: PROJECT, name: "Bench", repos };
    fs.mkdirSync(path.join(state, "projects", PROJECT), { recursive: true });
    fs.writeFileSync(path.join(state, "projects", PROJECT, "project.json"), JSON.stringify({ name: "Bench", repos }));
    await bench_staleness(store, project, spent, bridge, state);
    await bench_queue(store, project, spent, state);
  } finally {
    fs.rmSync(home, { recursive: true, force: true });
  }
}

await main();
