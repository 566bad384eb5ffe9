import { appendFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { CARD, live_session_handlers, PROJECT, SESSION, write_started_card } from "./started-card";

afterAll(close_browser);

/** The card's agent has begun a Bash call that has not answered yet, after a prompt that set it working. */
async function write_working_card(home: string): Promise<void> {
  const { worktree, transcript } = await write_started_card(home);
  const call = { type: "tool_use", id: "t2", name: "Bash", input: { command: "npm test" } };
  await appendFile(transcript, JSON.stringify({ type: "assistant", cwd: worktree, message: { id: "msg_2", model: "claude-opus-4-7", content: [call] } }) + "\n");
  const hook = { session_id: SESSION, transcript_path: transcript, cwd: worktree, hook_event_name: "UserPromptSubmit" };
  await appendFile(join(home, ".varnok", "projects", PROJECT, "events", `${CARD}.jsonl`), JSON.stringify({ at: Math.floor(Date.now() / 1000), hook }) + "\n");
}

async function open_started_card(
  handlers: Record<string, (args: Record<string, any>) => unknown> = {},
  prepare: (home: string) => Promise<unknown> = write_started_card,
): Promise<FakeBackend> {
  const backend = await open_page("index.html", { ...live_session_handlers(), ...handlers }, (home) => prepare(home).then(() => undefined));
  await backend.ready;
  await backend.page.locator(`[data-card="${CARD}"]`).waitFor();
  // The tests measure the pane's place: nothing the start-up adds later (the prerequisite notice) may move it.
  await backend.settled();
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  return backend;
}

test("a started card in Development opens on its session's transcript, with the composer under it", async () => {
  const backend = await open_started_card();
  const { page } = backend;
  await expect.poll(() => page.locator(".session-transcript .transcript-line.said").allTextContents(), { timeout: 60_000 }).toEqual(["❯ Fix the login form, please."]);
  await expect_drawn(page.locator(".session-transcript .transcript-line.said"));
  await expect_drawn(page.locator(".composer textarea"));
  expect(await page.locator(".session-transcript .transcript-prose strong").textContent()).toBe("the form");
  const result = page.locator(".session-transcript .transcript-line.result").first();
  expect(await result.textContent()).toBe("⎿ export function login() {}");
  await expect_drawn(result.locator(".result-mark"));
  expect(await page.locator(".session-bar .model").textContent()).toBe("claude-opus-4-7");
  expect(await page.locator(".session-bar .cwd").textContent()).toBe(`~/.varnok/projects/p0000001/work/${CARD}/api`);
  expect(await page.locator(".composer textarea").getAttribute("placeholder")).toBe("Send a message…");
  expect(backend.problems).toEqual([]);
  await backend.close();
});

test("a working agent's running call blinks the look's caret and its spinner turns, both in the working colour", async () => {
  const backend = await open_started_card({}, write_working_card);
  const { page } = backend;
  const caret = page.locator(".session-transcript .transcript-line.running .caret");
  const spin = page.locator(".session-transcript .transcript-line.spinner .spin");
  await expect_drawn(caret);
  await expect_drawn(spin);
  const look = (element: Element) => {
    const style = getComputedStyle(element);
    return {
      animation: `${style.animationName} ${style.animationDuration} ${style.animationTimingFunction} ${style.animationIterationCount}`,
      size: `${style.width} × ${style.height}`,
      fill: style.backgroundColor,
      arc: style.borderTopColor,
      ring: style.borderRightColor,
    };
  };
  expect(await caret.evaluate(look)).toMatchObject({ animation: expect.stringMatching(/^vncaret 1s (step-end|steps\(1\)) infinite$/), size: "6px × 13px", fill: "rgb(107, 182, 255)" });
  expect(await spin.evaluate(look)).toMatchObject({
    animation: "vnspin 0.7s linear infinite",
    size: "9px × 9px",
    arc: "rgb(107, 182, 255)",
    ring: "rgba(107, 182, 255, 0.22)",
  });
  await backend.close();
});

test("a card Shift-clicked while the composer has the focus goes into it, and otherwise to the assistant", async () => {
  const backend = await open_started_card();
  const { page } = backend;
  const composer = page.locator(".composer textarea");
  const tile = page.locator(`[data-card="${CARD}"]`);
  await composer.fill("See");
  await tile.click({ modifiers: ["Shift"] });
  await expect.poll(() => composer.inputValue()).toBe(`See ${CARD}`);
  expect(await composer.evaluate((field) => document.activeElement === field)).toBe(true);
  await composer.blur();
  await tile.click({ modifiers: ["Shift"] });
  await expect.poll(() => page.locator(".dock-prompt textarea").inputValue()).toBe(CARD);
  expect(await composer.inputValue()).toBe(`See ${CARD}`);
  await backend.close();
});

test("an armed card menu item gives the focus to Cancel: Enter twice keeps the card", async () => {
  const backend = await open_started_card();
  const { page } = backend;
  await page.locator(".pane-menu-button").click();
  const menu = page.locator(".pane-menu .card-menu");
  await menu.locator(".card-menu-item.delete").focus();
  await page.keyboard.press("Enter");
  await expect_drawn(menu.locator(".card-menu-cancel"));
  expect(await menu.locator(".card-menu-item.delete").textContent()).toBe("Delete — no undo");
  await expect.poll(() => menu.locator(".card-menu-cancel").evaluate((button) => document.activeElement === button)).toBe(true);
  await page.keyboard.press("Enter");
  await expect.poll(() => menu.locator(".card-menu-item.armed").count()).toBe(0);
  expect(await menu.locator(".card-menu-item.delete").textContent()).toBe("Delete task");
  expect(await page.locator(`[data-card="${CARD}"]`).count()).toBe(1);
  expect(backend.problems).toEqual([]);
  await backend.close();
});

test("the card menu opens over the pane without moving its head, and closes on Escape and on a click outside it", async () => {
  const backend = await open_started_card();
  const { page } = backend;
  const tabs = page.locator(".pane-head .pane-tabs");
  const menu = page.locator(".pane-menu .card-menu");
  await expect_drawn(tabs);
  const head_before = await tabs.boundingBox();
  await page.locator(".pane-menu-button").click();
  await expect_drawn(menu);
  expect(await tabs.boundingBox()).toEqual(head_before);
  await page.keyboard.press("Escape");
  await expect.poll(() => menu.count()).toBe(0);
  await page.locator(".pane-menu-button").click();
  await expect_drawn(menu);
  await page.locator(".pane-title h2").click();
  await expect.poll(() => menu.count()).toBe(0);
  expect(backend.problems).toEqual([]);
  await backend.close();
});
