// End to end: a started card's session in the real app. The fake agent (first on PATH) prints to
// its terminal and logs every byte it reads; the page shows the terminal and the transcript, and a
// message typed in the composer reaches the agent as the session host's bracketed paste.
// Run under a display and a session bus: xvfb-run -a dbus-run-session -- node --test card_session.e2e.mjs
// VARNOK_BINARY names the application, E2E_AGENT_BIN the folder of the fake agents.

import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";
import { PROJECT, app_sandbox, ready_card, until, with_app } from "./app-sandbox.mjs";

const CARD = "c0000001";
const ENTER = "\uE007";
const WAIT_SECONDS = 60;

const sandbox = app_sandbox("varnok-e2e-session-");
const worktree = join(sandbox.state, "projects", PROJECT, "work", CARD, "api");

const read = (file) => (existsSync(file) ? readFileSync(file, "utf8") : "");

/** The text of the elements the selector finds, joined by line feeds. */
const text_of = (app, selector) => app.execute(`return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent).join("\\n")`, [selector]);

test("a started card shows what its agent printed, and a composed message reaches the agent as a bracketed paste", async () => {
  assert.ok(process.env.VARNOK_BINARY, "VARNOK_BINARY names the application");
  assert.ok(process.env.E2E_AGENT_BIN, "E2E_AGENT_BIN names the fake agents' folder");
  Object.assign(process.env, {
    GIT_AUTHOR_NAME: "Session Test",
    GIT_AUTHOR_EMAIL: "session@example.com",
    GIT_COMMITTER_NAME: "Session Test",
    GIT_COMMITTER_EMAIL: "session@example.com",
  });
  const card = { ...ready_card(CARD, "Fix the login form"), body: "Fix the login form, please." };
  sandbox.set_up({ max_concurrent: 1, cards: [card], scripts: { [CARD]: "idle" } });
  await with_app(sandbox, process.env.VARNOK_BINARY, process.env.E2E_AGENT_BIN, 20000, async (app) => {
    // The start queue starts the card; its agent plays the first turn and waits for input.
    await until("the agent to wait for input", () => sandbox.log_of(CARD).includes(" idle"), WAIT_SECONDS);

    // The start queue moves the card to Development only once its agent runs, which may already be
    // waiting: a tile found in Ready would be drawn anew there, and its pane would open on the Task tab.
    const tile = () => app.find(`[data-column="development"] [data-card="${CARD}"]`).catch(() => undefined);
    await app.click(await until("the card in Development", tile, WAIT_SECONDS));
    await until("the transcript of the first turn drawn", async () => (await app.drawnProblem(".session-transcript .transcript-prose", "Turn 1 done (idle).")) === null, WAIT_SECONDS);
    assert.match(await text_of(app, ".session-transcript .transcript-line.said"), /Fix the login form, please\./);

    await app.click(await app.find(".session-toggle button:last-child"));
    // The line is longer than the pane is wide: its start is one row of the terminal.
    await until("the agent's output drawn in the terminal", async () => (await app.drawnProblem(".xterm-rows > div", "fake claude ready in")) === null, WAIT_SECONDS);
    assert.ok((await text_of(app, ".xterm-rows")).includes(`fake claude ready in ${worktree}`), "the agent runs in the card's worktree");
    // The view opens the pane at the size its widget is then fitted to: the agent's terminal is
    // sized once, to the rows the widget shows, and not again right after.
    const rows = await app.execute("return document.querySelector('.xterm-rows').children.length");
    await until("the agent's terminal sized to the view", () => sandbox.log_of(CARD).includes(`x${rows}\n`), WAIT_SECONDS);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    const sizes = [...sandbox.log_of(CARD).matchAll(/ window (\d+)x(\d+)\n/g)].map((size) => size.slice(1).join("x"));
    assert.equal(new Set(sizes).size, 1, `the agent's terminal was sized ${sizes.join(", ")}`);

    await app.type(await app.find(".composer textarea"), `Please also add a test.${ENTER}`);
    const input = join(sandbox.records, `${CARD}.input`);
    await until("the message at the agent", () => read(input).includes("\x1b[200~Please also add a test.\x1b[201~\r"), WAIT_SECONDS);
    await until("the agent's second turn", () => sandbox.log_of(CARD).includes("turn 2 idle"), WAIT_SECONDS);
    const stored = () => JSON.parse(read(join(sandbox.state, "projects", PROJECT, "board.json"))).tasks[0];
    await until("the message to leave the card's queue", () => stored().queued === undefined, 10);
    assert.equal(stored().column, "development");
  });
});
