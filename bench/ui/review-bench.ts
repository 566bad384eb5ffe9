/**
 * Figures of the review, printed:
 *   - 1,000 untracked files: `read_card_diff` of a started card whose worktree holds 1,000 new
 *     files, through the real backend (the app's test bridge answers git_run and
 *     git_untracked_diff), from the call to the parsed result;
 *   - big files: `read_card_diff` of a card with a 300 MB untracked log and a tracked file grown by
 *     300 MB, through the real backend: the time, the largest answer that crossed the bridge and
 *     the app's peak memory (both files are listed as too large to show, their text never read);
 *   - a 5,000-line diff (4,997 lines in place of 3), the longest the pane draws, in headless Chromium (the built page, real
 *     git behind the fake backend): from the click on the card to the first frame that shows the
 *     pane with the diff's first lines (a long diff is drawn in steps), and to the frame with all
 *     of it drawn.
 * Run from ui/ after a build: node test/run-module.mjs ../bench/ui/review-bench.ts <varnok>
 */
import { spawn, type ChildProcess } from "node:child_process";
import * as fsp from "node:fs/promises";
import { connect, type Socket } from "node:net";
import * as os from "node:os";
import * as path from "node:path";
import { read_card_diff } from "../../ui/src/features/review/diff-loading";
import type { Task } from "../../ui/src/store/board-types";
import { git, make_repo } from "../../ui/test/git-backend";
import { node_bridge } from "../../ui/test/node-bridge";
import { close_browser, open_page } from "../../ui/pages-test/fake-backend";
import { CARD, git_handlers, write_review_card } from "../../ui/pages-test/review-fixture";

const RUNS = 5;

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, max ${sorted[sorted.length - 1].toFixed(0)} ms over ${times.length} runs`;
}

/** The app's test bridge: JSON lines over its socket. */
class TestBridge {
  private buffer = "";
  private next = 1;
  private waiting = new Map<number, (reply: { ok?: unknown; err?: string }) => void>();
  constructor(private socket: Socket) {
    socket.setEncoding("utf8");
    socket.on("data", (chunk: string) => {
      this.buffer += chunk;
      let end: number;
      while ((end = this.buffer.indexOf("\n")) >= 0) {
        const message = JSON.parse(this.buffer.slice(0, end));
        this.buffer = this.buffer.slice(end + 1);
        if ("id" in message) this.waiting.get(message.id)?.(message);
      }
    });
  }
  call(cmd: string, args: object): Promise<unknown> {
    const id = this.next++;
    this.socket.write(JSON.stringify({ id, cmd, args }) + "\n");
    return new Promise((resolve, reject) => this.waiting.set(id, (reply) => ("ok" in reply ? resolve(reply.ok) : reject(new Error(reply.err)))));
  }
}

async function start_app(varnok: string, sandbox: string): Promise<{ app: ChildProcess; bridge: TestBridge }> {
  const socket_path = path.join(sandbox, "bridge");
  // The app's state root is the page's: a card's worktree is read through the project files there.
  const env: NodeJS.ProcessEnv = { ...process.env, HOME: sandbox, VARNOK_HOME: path.join(sandbox, ".varnok"), VARNOK_TEST_BRIDGE: socket_path };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const app = spawn(varnok, [], { env, stdio: "ignore" });
  for (let i = 0; i < 200; i += 1) {
    try {
      const socket = await new Promise<Socket>((resolve, reject) => {
        const s = connect(socket_path, () => resolve(s));
        s.on("error", reject);
      });
      return { app, bridge: new TestBridge(socket) };
    } catch {
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }
  app.kill();
  throw new Error("the app's test bridge did not open");
}

/**
 * Card k1's worktree of the repo on its branch "card", where the data layer puts it (inside the
 * state root the page may read), with the project and board files that name it: the backend reads
 * a card's worktree only through them.
 */
async function card_worktree(sandbox: string, repo: string): Promise<string> {
  const project = path.join(sandbox, ".varnok", "projects", "p1");
  await fsp.mkdir(project, { recursive: true });
  await fsp.writeFile(path.join(project, "project.json"), JSON.stringify({ name: "P", repos: [{ name: "api", path: repo, defaultBranch: "main" }] }));
  await fsp.writeFile(path.join(project, "board.json"), JSON.stringify({ version: 2, tasks: [{ id: "k1", branch: "card" }] }));
  const worktree = path.join(project, "work", "k1", "api");
  git(repo, ["worktree", "add", "-q", "-b", "card", worktree, "main"]);
  return worktree;
}

async function untracked_figures(varnok: string): Promise<void> {
  const sandbox = await fsp.mkdtemp(path.join(os.tmpdir(), "varnok-review-bench-"));
  const { app, bridge } = await start_app(varnok, sandbox);
  try {
    const repo = await make_repo(path.join(sandbox, "repo"));
    // Where the data layer puts a card's worktree: inside the state root the page may read.
    const worktree = await card_worktree(sandbox, repo);
    for (let i = 0; i < 1000; i += 1) {
      await fsp.mkdir(path.join(worktree, `dir${i % 20}`), { recursive: true });
      await fsp.writeFile(path.join(worktree, `dir${i % 20}`, `file${i}.txt`), `line one of ${i}\nline two\n`);
    }
    const machine = node_bridge(sandbox).install();
    machine.commands.git_run = (args) => bridge.call("git_run", args);
    machine.commands.git_untracked_diff = (args) => bridge.call("git_untracked_diff", args);
    const card: Task = { id: "k1", title: "t", body: "", column: "review", createdAt: "", repos: ["api"], baseByRepo: { api: "main" }, started: true };
    const times: number[] = [];
    let files = 0;
    for (let run = 0; run < RUNS; run += 1) {
      const start = performance.now();
      const result = await read_card_diff(card, { name: "api", path: repo, defaultBranch: "main" }, worktree, "fork");
      times.push(performance.now() - start);
      files = result.files.length;
    }
    console.log(`1,000 untracked files loaded (${files} files in the result): ${summary(times)}`);
    // The machine's floor: one trivial git run through the same backend (a load takes six).
    const floor: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      const start = performance.now();
      await bridge.call("git_run", { dir: worktree, args: ["rev-parse", "HEAD"] });
      floor.push(performance.now() - start);
    }
    console.log(`one trivial git run through the backend, for scale: ${summary(floor)}`);
  } finally {
    app.kill();
    await fsp.rm(sandbox, { recursive: true, force: true });
  }
}

/** The app's peak resident memory, in MB. */
async function peak_memory(pid: number): Promise<number> {
  const status = await fsp.readFile(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+) kB/.exec(status)![1]) / 1024;
}

async function big_file_figures(varnok: string): Promise<void> {
  const sandbox = await fsp.mkdtemp(path.join(os.tmpdir(), "varnok-review-bench-"));
  const { app, bridge } = await start_app(varnok, sandbox);
  try {
    const repo = await make_repo(path.join(sandbox, "repo"));
    await fsp.writeFile(path.join(repo, "grown.log"), "the first line\n");
    git(repo, ["add", "grown.log"]);
    git(repo, ["commit", "-q", "-m", "a log"]);
    const worktree = await card_worktree(sandbox, repo);
    const lines = Buffer.from("a log line of an agent that writes a great deal, again and again\n".repeat(16_384));
    for (const file of ["untracked.log", "grown.log"]) {
      const handle = await fsp.open(path.join(worktree, file), "a");
      for (let written = 0; written < 300 * 1024 * 1024; written += lines.length) await handle.write(lines);
      await handle.close();
    }
    const machine = node_bridge(sandbox).install();
    let largest = 0;
    const measured = (cmd: string) => async (args: Record<string, unknown>) => {
      const answer = await bridge.call(cmd, args);
      largest = Math.max(largest, JSON.stringify(answer).length);
      return answer;
    };
    machine.commands.git_run = measured("git_run");
    machine.commands.git_untracked_diff = measured("git_untracked_diff");
    const card: Task = { id: "k1", title: "t", body: "", column: "review", createdAt: "", repos: ["api"], baseByRepo: { api: "main" }, started: true };
    const times: number[] = [];
    for (let run = 0; run < RUNS; run += 1) {
      const start = performance.now();
      await read_card_diff(card, { name: "api", path: repo, defaultBranch: "main" }, worktree, "fork");
      times.push(performance.now() - start);
    }
    console.log(
      `a 300 MB untracked log and a tracked file grown by 300 MB, both listed as too large: ${summary(times)}; ` +
        `largest answer over the bridge ${(largest / 1024).toFixed(1)} KB; the app's peak memory ${(await peak_memory(app.pid!)).toFixed(0)} MB`,
    );
  } finally {
    app.kill();
    await fsp.rm(sandbox, { recursive: true, force: true });
  }
}

/** Resolves with the time from `since` (the page's clock) to the frame after the diff holding `last` appeared. */
function frame_showing([last, since_key]: [string, string]): Promise<number> {
  return new Promise((resolve) => {
    const look = () => {
      const diff = document.querySelector(".diff-body .review-diff");
      if (diff && diff.textContent?.includes(last)) {
        requestAnimationFrame(() => resolve(performance.now() - (window as any)[since_key]));
      } else requestAnimationFrame(look);
    };
    look();
  });
}

async function big_diff_figures(): Promise<void> {
  const changed = Array.from({ length: 4_997 }, (_, i) => `export const value${i} = ${i * 7};`).join("\n") + "\n";
  const first: number[] = [];
  const whole: number[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const backend = await open_page("index.html", git_handlers(), async (home) => {
      const worktree = await write_review_card(home);
      await fsp.writeFile(path.join(worktree, "src", "app.ts"), changed);
    });
    await backend.page.setViewportSize({ width: 1400, height: 900 });
    await backend.ready;
    const tile = backend.page.locator(`[data-card="${CARD}"]`);
    await tile.waitFor();
    await backend.page.evaluate((card) => {
      document.querySelector(`[data-card="${card}"]`)!.addEventListener("click", () => ((window as any).__clicked = performance.now()), { capture: true, once: true });
    }, CARD);
    await tile.click();
    first.push(await backend.page.evaluate(frame_showing, ["value0 ", "__clicked"] as [string, string]));
    whole.push(await backend.page.evaluate(frame_showing, ["value4996 ", "__clicked"] as [string, string]));
    await backend.close();
  }
  await close_browser();
  console.log(`5,000-line diff, click on the card to the first frame of the pane with the diff: ${summary(first)}`);
  console.log(`5,000-line diff, click on the card to the frame with the whole diff drawn: ${summary(whole)}`);
}

const varnok = process.argv[2];
if (varnok) {
  await untracked_figures(varnok);
  await big_file_figures(varnok);
}
else console.log("untracked files: no varnok executable given, skipped");
await big_diff_figures();
