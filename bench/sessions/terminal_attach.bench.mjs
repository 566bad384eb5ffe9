// Figures of a terminal view's attach in the real app (printed): an agent printed 1 MB, so its pane
// keeps a full 256 KiB buffer; the card's Terminal toggle is pressed and the time taken until the
// end of the frame that draws the buffer's screen, with its parts (until the view asks for its
// pane, until the pane's buffer reaches the page, until that frame). The first attach after the
// app started, with the page's code not yet run, and then attaches again (Transcript, Terminal).
// Run under a display and a session bus, from the repository:
//   xvfb-run -a dbus-run-session -- node bench/sessions/terminal_attach.bench.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { startDriver, startSession } from "../../tests/e2e/webdriver.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const PROJECT = "0b0b0c0d";
const CARD = "c0000001";
const AGAIN = 6;

const sandbox = mkdtempSync(join(tmpdir(), "varnok-bench-attach-"));
const home = join(sandbox, "home");
const state = join(sandbox, "state");
const records = join(sandbox, "agents");

function write_json(file, value) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(value, null, 2) + "\n");
}

function set_up() {
  mkdirSync(records, { recursive: true });
  mkdirSync(home, { recursive: true });
  writeFileSync(join(home, ".gitconfig"), "[user]\n\tname = Bench\n\temail = bench@example.com\n");
  write_json(join(home, ".claude.json"), { hasCompletedOnboarding: true });
  const repo = join(sandbox, "repos", "api");
  mkdirSync(repo, { recursive: true });
  execFileSync("git", ["-C", repo, "init", "-q", "-b", "main"]);
  execFileSync("git", ["-C", repo, "-c", "user.name=b", "-c", "user.email=b@e", "commit", "-q", "--allow-empty", "-m", "first"]);
  write_json(join(state, "active.json"), { maxConcurrent: 1, activeProjectId: PROJECT });
  write_json(join(state, "projects", PROJECT, "project.json"), { name: "Bench", repos: [{ name: "api", path: repo, defaultBranch: "main" }] });
  const card = { id: CARD, title: "Print a log", body: "Print a log.", column: "ready", createdAt: "2026-12-01T10:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, agent: "claude" };
  write_json(join(state, "projects", PROJECT, "board.json"), { version: 2, tasks: [card] });
  // Its first turn prints 1 MB of build lines: the pane keeps the last 256 KiB of it.
  writeFileSync(join(records, `${CARD}.script`), "flood:1");
}

const log_of = (card) => (existsSync(join(records, `${card}.log`)) ? readFileSync(join(records, `${card}.log`), "utf8") : "");

async function until(what, check, seconds = 120) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// In the page: presses Terminal and answers the times from the press until the view asked for its
// pane, until the pane's buffer reached the page, and until the end of the frame that drew it. The
// widget goes into the page only once it has taken in the whole buffer, so the first rows with
// text are the buffer's screen.
const ATTACH = `
  const done = arguments[arguments.length - 1];
  const bridge = window.__VARNOK_BRIDGE__;
  let asked = NaN, arrived = NaN;
  const on_post = (event) => {
    const message = JSON.parse(event.detail);
    if (message.kind !== "invoke" || message.cmd !== "pty_open") return;
    asked = performance.now() - start;
    bridge.listen("pty:" + message.args.id, () => (arrived = Number.isNaN(arrived) ? performance.now() - start : arrived));
  };
  document.addEventListener("varnok:post", on_post);
  const frame_done = new MessageChannel();
  frame_done.port1.onmessage = () => {
    document.removeEventListener("varnok:post", on_post);
    done({ asked, arrived, drawn: performance.now() - start });
  };
  const rows_changed = new MutationObserver(() => {
    if (!document.querySelector(".xterm-rows")?.textContent?.trim()) return;
    rows_changed.disconnect();
    frame_done.port2.postMessage(null);
  });
  rows_changed.observe(document.body, { childList: true, subtree: true, characterData: true });
  const toggle = [...document.querySelectorAll(".session-toggle button")].find((button) => button.textContent === "Terminal");
  const start = performance.now();
  toggle.click();`;

const LEAVE = `
  [...document.querySelectorAll(".session-toggle button")].find((button) => button.textContent === "Transcript").click();`;

const load = () => `load average ${loadavg().map((value) => value.toFixed(1)).join(", ")}`;
const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms over ${values.length}`;
};

function print(title, runs) {
  console.log(`${title}: ${summary(runs.map((run) => run.drawn))}  [limit 50 ms]  (${load()})`);
  console.log(`  of which until the view asked for its pane: ${summary(runs.map((run) => run.asked))}`);
  console.log(`  then until the pane's buffer reached the page: ${summary(runs.map((run) => run.arrived - run.asked))}`);
  console.log(`  then until the frame was drawn: ${summary(runs.map((run) => run.drawn - run.arrived))}`);
}

async function main() {
  set_up();
  Object.assign(process.env, { HOME: home, VARNOK_HOME: state, VARNOK_SLOT_DIR: join(sandbox, "slots"), FAKE_AGENT_DIR: records, PATH: `${agent_bin}:${process.env.PATH}` });
  const driver = await startDriver();
  let app;
  try {
    app = await startSession(driver, binary, ["--automation"]);
    await app.setTimeouts({ script: 60000 });
    await until("the agent's output", () => /flooded/.test(log_of(CARD)));
    await app.click(await until("the card in Development", () => app.find(`[data-column="development"] [data-card="${CARD}"]`).catch(() => undefined)));
    await until("the session toggle", () => app.find(".session-toggle button:last-child").catch(() => undefined));
    const first = await app.executeAsync(ATTACH);
    const again = [];
    for (let run = 0; run < AGAIN; run++) {
      await app.execute(LEAVE);
      await new Promise((resolve) => setTimeout(resolve, 500));
      again.push(await app.executeAsync(ATTACH));
    }
    print("real app, terminal view, first attach with a full 256 KiB buffer to the end of the frame that draws it", [first]);
    print("real app, terminal view, attach again", again);
  } finally {
    await app?.end().catch(() => {});
    await driver.stop();
    await new Promise((resolve) => setTimeout(resolve, 1000));
    rmSync(sandbox, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
