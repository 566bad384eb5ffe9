// End to end: a started card's session in the real app. The fake agent (first on PATH) prints to
// its terminal and logs every byte it reads; the page shows the terminal and the transcript, and a
// message typed in the composer reaches the agent as the session host's bracketed paste.
// Run under a display and a session bus: xvfb-run -a dbus-run-session -- node --test card_session.e2e.mjs
// VARNOK_BINARY names the application, E2E_AGENT_BIN the folder of the fake agents.

import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, before, test } from "node:test";
import { startDriver, startSession } from "./webdriver.mjs";

const PROJECT = "0a0b0c0d";
const CARD = "c0000001";
const ENTER = "\uE007";

const sandbox = mkdtempSync(join(tmpdir(), "varnok-e2e-session-"));
const home = join(sandbox, "home");
const state = join(sandbox, "state");
const records = join(sandbox, "agents");
const worktree = join(state, "projects", PROJECT, "work", CARD, "api");

function write_json(file, value) {
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, JSON.stringify(value, null, 2) + "\n");
}

function set_up() {
  mkdirSync(records, { recursive: true });
  mkdirSync(home, { recursive: true });
  writeFileSync(join(home, ".gitconfig"), "[user]\n\tname = Session Test\n\temail = session@example.com\n");
  write_json(join(home, ".claude.json"), { hasCompletedOnboarding: true });
  const repo = join(sandbox, "repos", "api");
  mkdirSync(repo, { recursive: true });
  execFileSync("git", ["-C", repo, "init", "-q", "-b", "main"], { env: process.env });
  execFileSync("git", ["-C", repo, "commit", "-q", "--allow-empty", "-m", "first"], { env: process.env });
  write_json(join(state, "active.json"), { maxConcurrent: 1, activeProjectId: PROJECT });
  write_json(join(state, "projects", PROJECT, "project.json"), { name: "Session", repos: [{ name: "api", path: repo, defaultBranch: "main" }] });
  write_json(join(state, "projects", PROJECT, "board.json"), {
    version: 2,
    tasks: [
      {
        id: CARD,
        title: "Fix the login form",
        body: "Fix the login form, please.",
        column: "ready",
        createdAt: "2026-12-01T10:00:00.000Z",
        repos: ["api"],
        baseByRepo: { api: "main" },
        agent: "claude",
      },
    ],
  });
  writeFileSync(join(records, `${CARD}.script`), "idle");
}

const read = (file) => (existsSync(file) ? readFileSync(file, "utf8") : "");

async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

let driver;
let app;

before(async () => {
  assert.ok(process.env.VARNOK_BINARY, "VARNOK_BINARY names the application");
  assert.ok(process.env.E2E_AGENT_BIN, "E2E_AGENT_BIN names the fake agents' folder");
  Object.assign(process.env, {
    HOME: home,
    VARNOK_HOME: state,
    VARNOK_SLOT_DIR: join(sandbox, "slots"),
    FAKE_AGENT_DIR: records,
    PATH: `${process.env.E2E_AGENT_BIN}:${process.env.PATH}`,
    GIT_AUTHOR_NAME: "Session Test",
    GIT_AUTHOR_EMAIL: "session@example.com",
    GIT_COMMITTER_NAME: "Session Test",
    GIT_COMMITTER_EMAIL: "session@example.com",
  });
  set_up();
  driver = await startDriver();
  app = await startSession(driver, process.env.VARNOK_BINARY, ["--automation"]);
  await app.setTimeouts({ script: 20000 });
});

after(async () => {
  try {
    await app?.end().catch(() => {});
  } finally {
    await driver?.stop();
    rmSync(sandbox, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
  }
});

/** The text of the elements the selector finds, joined by line feeds. */
const text_of = (selector) => app.execute(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join("\\n")`, [selector]);

test("a started card shows what its agent printed, and a composed message reaches the agent as a bracketed paste", async () => {
  // The start queue starts the card; its agent plays the first turn and waits for input.
  await until("the agent to wait for input", () => read(join(records, `${CARD}.log`)).includes(" idle"));

  // The start queue moves the card to Development only once its agent runs, which may already be
  // waiting: a tile found in Ready would be drawn anew there, and its pane would open on the Task tab.
  await app.click(await until("the card in Development", () => app.find(`[data-column="development"] [data-card="${CARD}"]`).catch(() => undefined)));
  await until("the transcript of the first turn", async () => (await text_of(".session-transcript")).includes("Turn 1 done (idle)."));
  assert.match(await text_of(".session-transcript .transcript-line.said"), /Fix the login form, please\./);

  await app.click(await app.find(".session-toggle button:last-child"));
  await until("the agent's output in the terminal", async () => (await text_of(".xterm-rows")).includes(`fake claude ready in ${worktree}`));
  // The view opens the pane at the size its widget is then fitted to: the agent's terminal is
  // sized once, to the rows the widget shows, and not again right after.
  const rows = await app.execute("return document.querySelector('.xterm-rows').children.length");
  await until("the agent's terminal sized to the view", () => read(join(records, `${CARD}.log`)).includes(`x${rows}\n`));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const sizes = [...read(join(records, `${CARD}.log`)).matchAll(/ window (\d+)x(\d+)\n/g)].map((size) => size.slice(1).join("x"));
  assert.equal(new Set(sizes).size, 1, `the agent's terminal was sized ${sizes.join(", ")}`);

  await app.type(await app.find(".composer textarea"), `Please also add a test.${ENTER}`);
  const input = join(records, `${CARD}.input`);
  await until("the message at the agent", () => read(input).includes("\x1b[200~Please also add a test.\x1b[201~\r"));
  await until("the agent's second turn", () => read(join(records, `${CARD}.log`)).includes("turn 2 idle"));
  const card = () => JSON.parse(read(join(state, "projects", PROJECT, "board.json"))).tasks[0];
  await until("the message to leave the card's queue", () => card().queued === undefined, 10);
  assert.equal(card().column, "development");
});
