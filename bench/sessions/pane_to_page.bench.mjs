// Figures of the output path from a pane to the page, in the real app (printed):
//   - 200 MB printed by an agent whose terminal nobody views, and 200 MB printed by one whose
//     terminal the page shows, in the same run: how long each agent took to write it (a pane
//     that reads slowly makes its agent wait), and the ratio;
//   - bridge round trips from the page during the viewed burst (median, 99th percentile);
//   - the page's process (WebKitWebProcess) at its largest during the burst.
// Run under a display and a session bus, from the repository:
//   xvfb-run -a dbus-run-session -- node bench/sessions/pane_to_page.bench.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { startDriver, startSession } from "../../tests/e2e/webdriver.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const MEGABYTES = 200;
const PROJECT = "0b0b0c0d";
const UNSEEN = "c0000001";
const SEEN = "c0000002";
const ENTER = "\uE007";

const sandbox = mkdtempSync(join(tmpdir(), "varnok-bench-pane-"));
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
  write_json(join(state, "active.json"), { maxConcurrent: 2, activeProjectId: PROJECT });
  write_json(join(state, "projects", PROJECT, "project.json"), { name: "Bench", repos: [{ name: "api", path: repo, defaultBranch: "main" }] });
  const card = (id, title) => ({ id, title, body: `${title}.`, column: "ready", createdAt: "2026-12-01T10:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, agent: "claude" });
  write_json(join(state, "projects", PROJECT, "board.json"), { version: 2, tasks: [card(UNSEEN, "Print unseen"), card(SEEN, "Print in view")] });
  // The unseen card floods on its first turn; the viewed one waits for a message first.
  writeFileSync(join(records, `${UNSEEN}.script`), `flood:${MEGABYTES}`);
  writeFileSync(join(records, `${SEEN}.script`), `idle,flood:${MEGABYTES}`);
}

const log_of = (card) => (existsSync(join(records, `${card}.log`)) ? readFileSync(join(records, `${card}.log`), "utf8") : "");
const flood_seconds = (card) => Number(/flooded \d+ MB in ([\d.]+) s/.exec(log_of(card))?.[1] ?? NaN);

async function until(what, check, seconds = 300) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

/** The resident size in MB of the web processes whose application runs on this state root. */
function web_process_mb() {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      const parent = /PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1];
      if (!readFileSync(`/proc/${parent}/environ`, "utf8").includes(`VARNOK_HOME=${state}`)) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
    } catch {
      // A process that ended while being read.
    }
  }
  return total;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];

async function main() {
  set_up();
  Object.assign(process.env, { HOME: home, VARNOK_HOME: state, VARNOK_SLOT_DIR: join(sandbox, "slots"), FAKE_AGENT_DIR: records, PATH: `${agent_bin}:${process.env.PATH}` });
  const driver = await startDriver();
  let app;
  try {
    app = await startSession(driver, binary, ["--automation"]);
    await app.setTimeouts({ script: 600000 });
    await until("the unseen card's burst", () => flood_seconds(UNSEEN));
    await until("the viewed card's agent to wait", () => log_of(SEEN).includes(" idle"));

    await app.click(await until("the card in Development", () => app.find(`[data-column="development"] [data-card="${SEEN}"]`).catch(() => undefined)));
    await app.click(await until("the session toggle", () => app.find(".session-toggle button:last-child").catch(() => undefined)));
    await until("the terminal", () => app.find(".xterm-rows").catch(() => undefined));
    await app.type(await app.find(".composer textarea"), `Print it.${ENTER}`);

    let largest = 0;
    const sampler = setInterval(() => (largest = Math.max(largest, web_process_mb())), 100);
    const trips = await app.executeAsync(`
      const done = arguments[arguments.length - 1];
      const bridge = window.__VARNOK_BRIDGE__;
      const trips = [];
      const started = performance.now();
      const next = () => {
        const sent = performance.now();
        bridge.invoke("plugin:app|version", {}).then(() => {
          trips.push(performance.now() - sent);
          if (performance.now() - started < 8000) setTimeout(next, 10);
          else done(trips);
        });
      };
      next();`);
    await until("the viewed card's burst", () => flood_seconds(SEEN));
    clearInterval(sampler);

    const unseen = flood_seconds(UNSEEN);
    const seen = flood_seconds(SEEN);
    console.log(`pane to page, ${MEGABYTES} MB printed by an agent:`);
    console.log(`  no view attached: ${unseen.toFixed(2)} s (${(MEGABYTES / unseen).toFixed(0)} MB/s)`);
    console.log(`  one view in the page: ${seen.toFixed(2)} s (${(MEGABYTES / seen).toFixed(0)} MB/s), ${(seen / unseen).toFixed(2)} times  [limit 1.3]`);
    console.log(`  bridge round trips from the page during the burst: median ${percentile(trips, 50).toFixed(1)} ms, 99th percentile ${percentile(trips, 99).toFixed(1)} ms over ${trips.length}  [limit 10 ms]`);
    console.log(`  the page's process at its largest: ${largest.toFixed(0)} MB  [limit 300 MB]`);
  } finally {
    await app?.end().catch(() => {});
    await driver.stop();
    // The ended app's agents may still be leaving their last lines.
    await new Promise((resolve) => setTimeout(resolve, 1000));
    rmSync(sandbox, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
