// Typing figures of the real app (printed): a board of 200 cards with the assistant dock open and
// the first card selected. Real key presses (XTest, one every 100 ms) go into the task field of
// the card editor's Task tab, then into the new-task sheet's; each key is timed from the moment
// its press reached the X server to the end of the frame that draws its character (a message
// posted from that frame's animation callback runs once the frame is drawn), both on the wall
// clock. Median and worst of 50 keys each.
// Run under a display and a session bus, from the repository:
//   xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session -- node bench/shell/typing.bench.mjs build/bin/varnok build/tests/e2e/fakes/bin

import { execFileSync } from "node:child_process";
import { loadavg } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { app_sandbox, until, with_app } from "../../tests/e2e/app-sandbox.mjs";

const [binary, agent_bin] = process.argv.slice(2).map((path) => resolve(path));
const CARDS = 200;
const KEY_GAP_MS = 100;
const TEXT = "the quick brown fox jumps over the lazy dog and on";
const KEY_PRESSES = resolve(dirname(fileURLToPath(import.meta.url)), "timed_key_presses.py");
const sandbox = app_sandbox("varnok-bench-typing-");

const card = (index) => ({
  id: `c${String(index).padStart(7, "0")}`,
  title: `Card ${index}`,
  body: `Card ${index} of the typing benchmark.`,
  column: "backlog",
  createdAt: "2026-12-01T10:00:00.000Z",
  repos: ["api"],
  baseByRepo: { api: "main" },
  agent: "claude",
});

// In the page: from now on, every character put into the focused field is stamped (wall clock)
// when the frame after its input event is drawn. The stamps gather in window.__drawn.
const RECORD = `
  const drawn = (window.__drawn = []);
  document.activeElement.addEventListener("input", () =>
    requestAnimationFrame(() => {
      const after_frame = new MessageChannel();
      after_frame.port1.onmessage = () => drawn.push(performance.timeOrigin + performance.now());
      after_frame.port2.postMessage(null);
    }),
  );`;

const load = () => `load average ${loadavg().map((value) => value.toFixed(1)).join(", ")}`;
function summary(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted[sorted.length - 1].toFixed(1)} ms over ${values.length} keys`;
}

/** Clicks with the real pointer at the middle of the element the selector finds (the window sits at the screen's top left). */
async function click_at(app, selector) {
  const box = await app.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`, [selector]);
  execFileSync("xdotool", ["mousemove", String(Math.round(box[0])), String(Math.round(box[1])), "click", "1"]);
}

/** Types the text into the focused field with real key presses and answers each key's time to its character drawn. */
async function timed_keys(app, field) {
  await until(`${field} focused`, () => app.execute(`return document.activeElement?.matches(arguments[0]) ?? false`, [field]), 30);
  await app.execute(RECORD);
  const sent = JSON.parse(execFileSync("/usr/bin/python3", [KEY_PRESSES, TEXT, String(KEY_GAP_MS)], { encoding: "utf8" }));
  const drawn = await until("every key drawn", () => app.execute(`return window.__drawn.length >= ${TEXT.length} && window.__drawn`), 60);
  return sent.map((at, index) => drawn[index] - at);
}

async function main() {
  sandbox.set_up({ max_concurrent: 2, cards: Array.from({ length: CARDS }, (_, index) => card(index + 1)), scripts: {} });
  await with_app(sandbox, binary, agent_bin, 60000, async (app) => {
    await app.click(await until("the first card", () => app.find(`[data-card="${card(1).id}"]`).catch(() => undefined), 120));
    await until("the assistant dock open", () => app.execute(`return document.querySelector(".dock-examples") !== null`), 30);
    const editor_field = ".card-editor .body-field";
    await until("the card editor", () => app.find(editor_field).catch(() => undefined), 60);
    await click_at(app, editor_field);
    const editor = await timed_keys(app, editor_field);
    await click_at(app, ".new-task");
    const sheet_field = ".sheet .body-field";
    await until("the new-task sheet", () => app.find(sheet_field).catch(() => undefined), 30);
    await click_at(app, sheet_field);
    const sheet = await timed_keys(app, sheet_field);
    console.log(`real app, ${CARDS} cards, dock open: key press to its character drawn, one key every ${KEY_GAP_MS} ms  (${load()})`);
    console.log(`  card editor, Task tab: ${summary(editor)}  [limit 16 ms]`);
    console.log(`  new-task sheet:        ${summary(sheet)}`);
  });
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
