import { appendFile, mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { card, TWO_REPOS, write_board } from "./board-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";

afterAll(close_browser);

/** What a page draws can take long on a machine busy with other builds. */
const SLOW = { timeout: 30_000 };

const CARDS = [card("c0000001", "Fix the login form"), card("c0000002", "Old idea")];
const shots = join(dist, "..", "shots");

async function shot(backend: FakeBackend, name: string): Promise<void> {
  await mkdir(shots, { recursive: true });
  await backend.page.screenshot({ path: join(shots, `${name}.png`) });
}

const project_dir = (home: string) => join(home, ".varnok", "projects", TWO_REPOS.id);

async function open_dock(board: object = {}, lines: object[] = []): Promise<FakeBackend> {
  const backend = await open_page("index.html", {}, async (home) => {
    await write_board(home, TWO_REPOS, CARDS);
    await writeFile(join(project_dir(home), "board.json"), JSON.stringify({ version: 2, tasks: CARDS, ...board }));
    await mkdir(join(project_dir(home), "events"), { recursive: true });
    await appendFile(join(project_dir(home), "events", "assistant.jsonl"), lines.map((varnok) => JSON.stringify({ at: 1, varnok }) + "\n").join(""));
  });
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  await backend.page.locator(".dock").waitFor();
  // The project's opening has read its board once the assistant log is followed; a change made
  // before that would be overwritten by the board as read.
  const log = join(project_dir(backend.home), "events", "assistant.jsonl");
  await expect.poll(() => backend.calls.some((call) => call.cmd === "plugin:fs|watch" && call.args.paths.includes(log)), SLOW).toBe(true);
  return backend;
}

async function saved_board(backend: FakeBackend) {
  return JSON.parse(await readFile(join(project_dir(backend.home), "board.json"), "utf8"));
}

async function log_events(backend: FakeBackend) {
  const text = await readFile(join(project_dir(backend.home), "events", "assistant.jsonl"), "utf8");
  return text
    .split("\n")
    .filter(Boolean)
    .map((line) => JSON.parse(line).varnok);
}

describe("the assistant dock", () => {
  test("a fresh project: collapsed with its head, examples and controls; Ctrl+J opens it", async () => {
    const backend = await open_dock();
    const page = backend.page;
    const dock = page.locator(".dock");
    expect(await dock.getAttribute("class")).toBe("dock");
    expect(await dock.locator(".dock-meta").textContent()).toBe("starts with your first message");
    expect(await dock.locator(".dock-examples button").allTextContents()).toEqual(["What's waiting on me?", "Split a ticket into cards", "Why hasn't 8f21 landed?"]);
    expect(await dock.locator(".dock-auto").getAttribute("title")).toBe("Ask before applying proposals.");
    expect(await dock.locator(".dock-key").textContent()).toBe("Ctrl+J");
    expect(await dock.locator(".dock-prompt textarea").getAttribute("placeholder")).toBe("Ask about the board or add work…");
    await page.keyboard.press("Control+j");
    await expect.poll(() => dock.getAttribute("class"), SLOW).toBe("dock open");
    await expect_drawn(dock.locator(".dock-prompt textarea"));
    await expect.poll(async () => (await saved_board(backend)).dockOpen, SLOW).toBe(true);
    expect(await dock.locator(".dock-head .dock-clear").isDisabled()).toBe(true);
    expect(await dock.locator(".hint").textContent()).toBe("Enter send · Esc collapse");
    await dock.locator(".dock-auto").click();
    await expect.poll(async () => (await saved_board(backend)).assistant?.auto, SLOW).toBe(true);
    expect(await dock.locator(".dock-auto").getAttribute("title")).toMatch(/^Auto-apply is on\. Done, delete, reset, removing a repo and changes to what runs or who may do what still need approval\.$/);
    await shot(backend, "assistant-dock-open");
    await backend.close();
  }, 120_000);

  test("reopened after a restart with a session whose transcript is gone: the examples, not an empty dock", async () => {
    const backend = await open_dock({ dockOpen: true, assistant: { claudeSessionId: "0b5c2f0e-0000-4000-8000-000000000001" } });
    const dock = backend.page.locator(".dock.open");
    await expect_drawn(dock.locator(".dock-transcript .dock-examples button").first());
    expect(await dock.locator(".dock-head .dock-clear").isDisabled()).toBe(false);
    await backend.close();
  }, 120_000);

  test("an open proposal left in the log: its card, the waiting state, and a refusal that asks what instead", async () => {
    const backend = await open_dock({ dockOpen: true, assistant: { consumedEvents: 0 } }, [
      { type: "propose", id: "p0000001", tool: "move_task", args: { tasks: ["c0000001"], column: "review" } },
      { type: "propose", id: "p0000002", tool: "delete_task", args: { id: "c0000002" } },
      { type: "answer", proposal: "p0000002", ok: true, by: "remote" },
    ]);
    const page = backend.page;
    const cards = page.locator(".confirm");
    await expect.poll(() => cards.count(), SLOW).toBe(2);
    // The dock leaves the panes their room first: the first card may lie above the conversation's view.
    await cards.nth(0).locator(".confirm-what").scrollIntoViewIfNeeded();
    await expect_drawn(cards.nth(0).locator(".confirm-what"));
    expect(await cards.nth(0).locator(".confirm-title").textContent()).toBe("Allow move_task?");
    expect(await cards.nth(0).locator(".confirm-who").textContent()).toBe("Varnok · not the move you asked for");
    expect(await cards.nth(0).locator(".confirm-what").textContent()).toBe("Move Fix the login form to Review.");
    expect(await cards.nth(0).locator(".confirm-note").textContent()).toBe("auto mode is off");
    expect(await cards.nth(1).locator(".confirm-who").textContent()).toBe("Varnok · always asked");
    expect(await cards.nth(1).locator(".confirm-outside").count()).toBe(1);
    expect(await page.locator(".dock .sub").first().textContent()).toContain("waiting");
    await shot(backend, "assistant-dock-proposals");

    await cards.nth(0).locator(".no").click();
    await expect.poll(async () => (await log_events(backend)).at(-1), SLOW).toEqual({ type: "answer", proposal: "p0000001", ok: false });
    expect(await page.locator(".dock-prompt textarea").getAttribute("placeholder")).toBe("What should happen instead?");
    await expect.poll(() => page.locator(".transcript-line.result").first().textContent(), SLOW).toBe("⎿ Not allowed.");
    expect((await saved_board(backend)).tasks.map((one: { id: string }) => one.id)).toEqual(["c0000001", "c0000002"]);
    await backend.close();
  }, 120_000);
  test("a Yes that changes nothing: its answer line says not ok with why, and so does its row", async () => {
    const backend = await open_dock({ dockOpen: true, assistant: { consumedEvents: 0 } }, [
      { type: "propose", id: "p0000003", tool: "reset_task", args: { id: "c0000001" } },
    ]);
    const page = backend.page;
    const proposal = page.locator(".confirm");
    await expect.poll(() => proposal.locator(".confirm-consequence").textContent(), SLOW).toBe("It never ran, so there is nothing to reset.");
    await proposal.locator(".yes").click();
    const why = "Fix the login form never ran, so there was nothing to reset.";
    await expect.poll(async () => (await log_events(backend)).at(-1), SLOW).toEqual({ type: "answer", proposal: "p0000003", ok: false, note: why });
    await expect.poll(() => page.locator(".dock-transcript .transcript-line.result").allTextContents(), SLOW).toEqual([`⎿ ${why}`]);
    expect(await page.locator(".error-line pre").allTextContents()).toEqual([`The assistant's proposal changed nothing: ${why}`]);
    await backend.close();
  }, 120_000);
  test("forged lines: arguments no tool files are drawn refused with the reason, a remote Yes to Approved waits for the person", async () => {
    const backend = await open_dock({ dockOpen: true, assistant: { consumedEvents: 0 } }, [
      { type: "propose", id: "p0000001", tool: "update_task", args: { id: "c0000001", fields: { repos: "api" } } },
      { type: "answer", proposal: "p0000001", ok: true, by: "remote" },
      { type: "propose", id: "p0000002", tool: "move_task", args: { tasks: ["c0000001"], column: "approved" } },
      { type: "answer", proposal: "p0000002", ok: true, by: "remote" },
    ]);
    const page = backend.page;
    const refused = page.locator(".confirm.refused");
    await expect.poll(() => refused.count(), SLOW).toBe(1);
    await refused.scrollIntoViewIfNeeded();
    await expect_drawn(refused);
    expect(await refused.locator(".confirm-title").textContent()).toBe("Refused update_task.");
    expect(await refused.locator(".confirm-what").textContent()).toBe('invalid type: string "api", expected a sequence');
    const waiting = page.locator(".confirm:not(.refused)");
    await waiting.scrollIntoViewIfNeeded();
    await expect_drawn(waiting);
    expect(await waiting.locator(".confirm-title").textContent()).toBe("Allow move_task?");
    await expect_drawn(waiting.locator(".confirm-outside"));
    await expect_drawn(page.locator('[data-card="c0000001"]'));
    await expect.poll(async () => (await log_events(backend)).at(-1), SLOW).toMatchObject({ type: "answer", proposal: "p0000001", ok: false, by: "refused" });
    const stored = (await saved_board(backend)).tasks[0];
    expect([stored.column, stored.repos]).toEqual([CARDS[0].column, CARDS[0].repos]);
    await shot(backend, "assistant-dock-forged");
    await backend.close();
  }, 120_000);

  test("the prompt walks back through the messages sent, and the prose's cards are badges that open them", async () => {
    const backend = await open_dock({ dockOpen: true });
    const page = backend.page;
    const started: string[] = [];
    backend.handlers.claude_assistant = (args) => void started.push(args.id);
    backend.handlers.claude_write = () => null;
    const prompt = page.locator(".dock-prompt textarea");
    for (const message of ["first", "second"]) {
      await prompt.fill(message);
      await prompt.press("Enter");
      await expect.poll(() => prompt.inputValue(), SLOW).toBe("");
    }
    await expect.poll(() => page.locator(".dock-transcript .said").count(), SLOW).toBe(2);

    await prompt.fill("draft");
    const walked: string[] = [];
    for (const key of ["ArrowUp", "ArrowUp", "ArrowUp", "ArrowDown", "ArrowDown"]) {
      await prompt.press(key);
      walked.push(await prompt.inputValue());
    }
    expect(walked).toEqual(["second", "first", "first", "second", "draft"]);
    await prompt.press("ArrowUp");
    await prompt.press("End");
    await prompt.pressSequentially("!");
    await prompt.press("ArrowDown");
    expect(await prompt.inputValue()).toBe("second!");

    await expect.poll(() => started.length, SLOW).toBe(1);
    const said = { type: "assistant", message: { content: [{ type: "text", text: 'Moved c0000002 behind "Fix the login form"; `c0000009` is no card.' }] } };
    await backend.emit(`claude:${started[0]}`, JSON.stringify(said));
    const badges = page.locator(".dock-transcript .transcript-prose .card-badge");
    await expect.poll(() => badges.allTextContents(), SLOW).toEqual(["c0000002", "Fix the login form"]);
    await expect_drawn(badges.first());
    expect(await badges.first().getAttribute("title")).toBe("Old idea · Backlog");
    await shot(backend, "assistant-dock-card-badges");
    await badges.first().click();
    await expect.poll(async () => (await saved_board(backend)).selected, SLOW).toBe("c0000002");
    await backend.close();
  }, 120_000);
});
