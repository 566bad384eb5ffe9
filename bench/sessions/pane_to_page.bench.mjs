// Figures of the output path from a pane to the page, in the real app (printed):
//   - 200 MB printed by an agent whose terminal nobody views, and 200 MB printed by one whose
//     terminal the page shows, in the same run: how long each agent took to write it (a pane
//     that reads slowly makes its agent wait), and the ratio;
//   - bridge round trips from the page during the viewed burst (median, 99th percentile);
//   - the page's process (WebKitWebProcess) at its largest during the burst.
// Run under a display and a session bus, from the repository:
//   xvfb-run -a dbus-run-session -- node bench/sessions/pane_to_page.bench.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { app_sandbox, ready_card, until, with_app } from "../../tests/e2e/app-sandbox.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const MEGABYTES = 200;
const UNSEEN = "c0000001";
const SEEN = "c0000002";
const ENTER = "\uE007";
const WAIT_S = 300;

const sandbox = app_sandbox("varnok-bench-pane-");
const flood_seconds = (card) => Number(/flooded \d+ MB in ([\d.]+) s/.exec(sandbox.log_of(card))?.[1] ?? NaN);

/** The resident size in MB of the web processes whose application runs on this state root. */
function web_process_mb() {
  let total = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("WebKitWebProcess")) continue;
      const parent = /PPid:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1];
      if (!readFileSync(`/proc/${parent}/environ`, "utf8").includes(`VARNOK_HOME=${sandbox.state}`)) continue;
      total += Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]) / 1024;
    } catch {
      // A process that ended while being read.
    }
  }
  return total;
}

const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor((values.length * p) / 100))];

async function main() {
  // The unseen card floods on its first turn; the viewed one waits for a message first.
  sandbox.set_up({
    max_concurrent: 2,
    cards: [ready_card(UNSEEN, "Print unseen"), ready_card(SEEN, "Print in view")],
    scripts: { [UNSEEN]: `flood:${MEGABYTES}`, [SEEN]: `idle,flood:${MEGABYTES}` },
  });
  await with_app(sandbox, binary, agent_bin, 600000, async (app) => {
    await until("the unseen card's burst", () => flood_seconds(UNSEEN), WAIT_S);
    await until("the viewed card's agent to wait", () => sandbox.log_of(SEEN).includes(" idle"), WAIT_S);

    await app.click(await until("the card in Development", () => app.find(`[data-column="development"] [data-card="${SEEN}"]`).catch(() => undefined), WAIT_S));
    await app.click(await until("the session toggle", () => app.find(".session-toggle button:last-child").catch(() => undefined), WAIT_S));
    await until("the terminal", () => app.find(".xterm-rows").catch(() => undefined), WAIT_S);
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
    await until("the viewed card's burst", () => flood_seconds(SEEN), WAIT_S);
    clearInterval(sampler);

    const unseen = flood_seconds(UNSEEN);
    const seen = flood_seconds(SEEN);
    console.log(`pane to page, ${MEGABYTES} MB printed by an agent:`);
    console.log(`  no view attached: ${unseen.toFixed(2)} s (${(MEGABYTES / unseen).toFixed(0)} MB/s)`);
    console.log(`  one view in the page: ${seen.toFixed(2)} s (${(MEGABYTES / seen).toFixed(0)} MB/s), ${(seen / unseen).toFixed(2)} times  [limit 1.3]`);
    console.log(`  bridge round trips from the page during the burst: median ${percentile(trips, 50).toFixed(1)} ms, 99th percentile ${percentile(trips, 99).toFixed(1)} ms over ${trips.length}  [limit 10 ms]`);
    console.log(`  the page's process at its largest: ${largest.toFixed(0)} MB  [limit 300 MB]`);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
