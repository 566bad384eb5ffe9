import { afterAll, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { CARD, live_session_handlers, write_started_card } from "./started-card";

afterAll(close_browser);

async function open_started_card(handlers: Record<string, (args: Record<string, any>) => unknown> = {}): Promise<FakeBackend> {
  const backend = await open_page("index.html", { ...live_session_handlers(), ...handlers }, (home) => write_started_card(home).then(() => undefined));
  await backend.ready;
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
  expect(await page.locator(".session-bar .model").textContent()).toBe("claude-opus-4-7");
  expect(await page.locator(".session-bar .cwd").textContent()).toBe(`~/.varnok/projects/p0000001/work/${CARD}/api`);
  expect(await page.locator(".composer textarea").getAttribute("placeholder")).toBe("Send a message…");
  expect(backend.problems).toEqual([]);
  await backend.close();
});
