// Figures of a terminal view's attach in the real app (printed): an agent printed 1 MB, so its pane
// keeps a full 256 KiB buffer; the card's Terminal toggle is pressed and the time taken until the
// end of the frame that draws the buffer's screen, with its parts (until the view asks for its
// pane, until the pane's buffer reaches the page, until that frame). The first attach after the
// app started, with the page's code not yet run, and then attaches again (Transcript, Terminal).
// Beside them, as the fixed cost of showing the widget at all, attaches to the pane of an agent that
// printed nothing, until the end of the frame that draws the widget's empty rows.
// Run under a display and a session bus, from the repository:
//   xvfb-run -a dbus-run-session -- node bench/sessions/terminal_attach.bench.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { loadavg } from "node:os";
import { resolve } from "node:path";
import { app_sandbox, ready_card, until, with_app } from "../../tests/e2e/app-sandbox.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const CARD = "c0000001";
const QUIET_CARD = "c0000002";
const AGAIN = 6;
const sandbox = app_sandbox("varnok-bench-attach-");

// In the page: presses Terminal and answers the times from the press until the view asked for its
// pane, until the pane's buffer reached the page, and until the end of the frame that drew it. The
// widget goes into the page only once it has taken in the whole buffer, so the first rows with
// text are the buffer's screen; an empty pane's frame is the first one with the widget's rows.
const attach = (drawn) => `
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
    if (!(${drawn})) return;
    rows_changed.disconnect();
    frame_done.port2.postMessage(null);
  });
  rows_changed.observe(document.body, { childList: true, subtree: true, characterData: true });
  const toggle = [...document.querySelectorAll(".session-toggle button")].find((button) => button.textContent === "Terminal");
  const start = performance.now();
  toggle.click();`;
const ATTACH = attach(`document.querySelector(".xterm-rows")?.textContent?.trim()`);
const ATTACH_EMPTY = attach(`document.querySelector(".xterm-rows")`);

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

/** Opens the card's pane, then attaches its terminal once and again: answers the first attach and the others. */
async function attaches(app, card, script) {
  await app.click(await until("the card in Development", () => app.find(`[data-column="development"] [data-card="${card}"]`).catch(() => undefined), 120));
  await until("the session toggle", () => app.find(".session-toggle button:last-child").catch(() => undefined), 120);
  const first = await app.executeAsync(script);
  const again = [];
  for (let run = 0; run < AGAIN; run++) {
    await app.execute(LEAVE);
    await new Promise((resolve) => setTimeout(resolve, 500));
    again.push(await app.executeAsync(script));
  }
  await app.execute(LEAVE);
  return { first, again };
}

async function main() {
  // The first card's turn prints 1 MB of build lines: its pane keeps the last 256 KiB of it. The
  // second's prints nothing.
  sandbox.set_up({
    max_concurrent: 2,
    cards: [ready_card(CARD, "Print a log"), ready_card(QUIET_CARD, "Print nothing")],
    scripts: { [CARD]: "flood:1", [QUIET_CARD]: "flood:0" },
  });
  await with_app(sandbox, binary, agent_bin, 60000, async (app) => {
    await until("the agents' output", () => /flooded/.test(sandbox.log_of(CARD)) && /flooded/.test(sandbox.log_of(QUIET_CARD)), 120);
    const full = await attaches(app, CARD, ATTACH);
    const empty = await attaches(app, QUIET_CARD, ATTACH_EMPTY);
    print("real app, terminal view, first attach with a full 256 KiB buffer to the end of the frame that draws it", [full.first]);
    print("real app, terminal view, attach again", full.again);
    print("for comparison, the pane of an agent that printed nothing, attach again to the frame with the widget's rows", empty.again);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
