// Typing figures of the real app beside a bare WebKitGTK window in C (bare_window.c), in one run,
// printed: real key presses (XTest, one every 100 ms) go into the task field of the card editor's
// Task tab (a board of 200 cards, the assistant dock open, the first card selected), into the
// new-task sheet's, and into the bare window's text field. Each key is timed from its press
// reaching the X server to the first change of the field's pixels on the screen
// (timed_key_presses.py). All of it runs twice: with the accessibility bridge, and without it
// (NO_AT_BRIDGE=1). Median and worst of 49 keys each.
// Run from the repository: bench/shell/typing.sh [path/to/varnok]

import { execFileSync, spawn } from "node:child_process";
import { loadavg } from "node:os";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { app_sandbox, until, with_app } from "../../tests/e2e/app-sandbox.mjs";

const [binary, agent_bin, bare] = process.argv.slice(2).map((path) => resolve(path));
const CARDS = 200;
const KEY_GAP_MS = 100;
const TEXT = "the quick brown fox jumps over the lazy dog and on";
const KEY_PRESSES = resolve(dirname(fileURLToPath(import.meta.url)), "timed_key_presses.py");
// The bare window's text field, as bare_window.c places it (its window at the screen's top left).
const BARE_FIELD = { x: 700, y: 600, width: 400, height: 80 };
const BARE_PAINTED_S = 3;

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

const load = () => `load average ${loadavg().map((value) => value.toFixed(1)).join(", ")}`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const figure = (values) => `${median(values).toFixed(1)} (${Math.max(...values).toFixed(1)})`;

function click(x, y) {
  execFileSync("xdotool", ["mousemove", String(Math.round(x)), String(Math.round(y)), "click", "1"]);
}

/** Types the text into the focused field whose box is given and answers each key's time to its pixels changing there. */
function timed_keys(box) {
  // Inside the field's border, which the focus may redraw.
  const inner = [box.x + 2, box.y + 2, box.width - 4, box.height - 4].map((value) => String(Math.round(value)));
  return JSON.parse(execFileSync("/usr/bin/python3", [KEY_PRESSES, TEXT, String(KEY_GAP_MS), ...inner], { encoding: "utf8" }));
}

async function bare_keys() {
  const window = spawn(bare, [], { stdio: "ignore" });
  try {
    await new Promise((done) => setTimeout(done, BARE_PAINTED_S * 1000));
    click(BARE_FIELD.x + BARE_FIELD.width / 2, BARE_FIELD.y + BARE_FIELD.height / 2);
    await new Promise((done) => setTimeout(done, 500));
    return timed_keys(BARE_FIELD);
  } finally {
    window.kill();
  }
}

/** Clicks into the field the selector finds, waits for it to have the focus and answers its box. */
async function focus_field(app, selector) {
  const box = await app.execute(`const r = document.querySelector(arguments[0]).getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height };`, [selector]);
  click(box.x + box.width / 2, box.y + box.height / 2);
  await until(`${selector} focused`, () => app.execute(`return document.activeElement?.matches(arguments[0]) ?? false`, [selector]), 30);
  return box;
}

async function app_keys() {
  const sandbox = app_sandbox("varnok-bench-typing-");
  sandbox.set_up({ max_concurrent: 2, cards: Array.from({ length: CARDS }, (_, index) => card(index + 1)), scripts: {} });
  let figures;
  await with_app(sandbox, binary, agent_bin, 60000, async (app) => {
    await app.click(await until("the first card", () => app.find(`[data-card="${card(1).id}"]`).catch(() => undefined), 120));
    await until("the assistant dock open", () => app.execute(`return document.querySelector(".dock-examples") !== null`), 30);
    const editor_field = ".card-editor .body-field";
    await until("the card editor", () => app.find(editor_field).catch(() => undefined), 60);
    const editor = timed_keys(await focus_field(app, editor_field));
    click(...(await app.execute(`const r = document.querySelector(".new-task").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];`)));
    const sheet_field = ".sheet .body-field";
    await until("the new-task sheet", () => app.find(sheet_field).catch(() => undefined), 30);
    const sheet = timed_keys(await focus_field(app, sheet_field));
    figures = { editor, sheet };
  });
  return figures;
}

async function main() {
  const rows = [];
  for (const bridge of [true, false]) {
    if (bridge) delete process.env.NO_AT_BRIDGE;
    else process.env.NO_AT_BRIDGE = "1";
    const base = await bare_keys();
    const { editor, sheet } = await app_keys();
    rows.push({ name: bridge ? "accessibility bridge on" : "accessibility bridge off (NO_AT_BRIDGE=1)", base, editor, sheet });
  }
  console.log(`key press to its character on the screen, ms, median (worst) of ${TEXT.length - 1} keys, one every ${KEY_GAP_MS} ms  (${load()})`);
  console.log(`${"".padEnd(44)}${"bare window".padStart(16)}${"card editor".padStart(16)}${"new-task sheet".padStart(16)}${"editor/bare".padStart(13)}`);
  for (const { name, base, editor, sheet } of rows) {
    const ratio = `${(median(editor) / median(base)).toFixed(1)}x`;
    console.log(`${name.padEnd(44)}${figure(base).padStart(16)}${figure(editor).padStart(16)}${figure(sheet).padStart(16)}${ratio.padStart(13)}`);
  }
  console.log(`(card editor: ${CARDS} cards, the assistant dock open; goal: median <= 2x the bare window's, worst <= 33 ms)`);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
