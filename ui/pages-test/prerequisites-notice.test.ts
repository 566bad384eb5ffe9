import { writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import type { Prereqs } from "../src/backend/prerequisites";
import { expect_drawn } from "./drawn";
import { close_browser, open_page } from "./fake-backend";
import { quiet_backend } from "./quiet-backend";

afterAll(close_browser);

const HEALTHY = quiet_backend().versions({}) as Prereqs;

/** git knows who commits. */
const identity = (args: Record<string, any>) =>
  args.args[0] === "config" ? { code: 0, stdout: args.args[1] === "user.name" ? "Ada\n" : "ada@example.org\n", stderr: "" } : { code: 0, stdout: "", stderr: "" };

/** Claude Code has finished its first run, so only what a test sets up is missing. */
const onboarded = (home: string) => writeFile(join(home, ".claude.json"), JSON.stringify({ hasCompletedOnboarding: true }));

/** Takes what the page copies instead of the system clipboard. */
function record_copies() {
  (window as any).__copied = [];
  Object.defineProperty(navigator, "clipboard", {
    value: { writeText: async (text: string) => (window as any).__copied.push(text) },
  });
}

test("every problem with its fixes above the start screen; Copy takes the command; Check again waits for its check", async () => {
  let answer: Prereqs = { ...HEALTHY, git: null, claude: "2.0.5 (Claude Code)", codex: null };
  let release: (() => void) | undefined;
  const asked: boolean[] = [];
  const backend = await open_page(
    "index.html",
    {
      git_run: identity,
      versions: async (args) => {
        asked.push(args.readopt);
        if (args.readopt) await new Promise<void>((resolve) => (release = resolve));
        return answer;
      },
    },
    onboarded,
    record_copies,
  );
  const { page } = backend;
  await backend.ready;
  const notice = page.locator(".notice.blocking");
  await notice.waitFor();
  // No project exists: the notice stands above the start screen, which shows once the start-up found none.
  await page.locator(".notice.blocking + .start").waitFor();
  await expect_drawn(notice.locator(".problem > p:first-child").first());
  expect(await notice.locator(".problem > p:first-child").allTextContents()).toEqual([
    "git was not found. Varnok searched: /usr/bin",
    "Varnok runs a card with Claude Code or Codex. claude 2.0.5 is too old, and needs 2.1.250 or newer. codex was not found.",
  ]);
  expect(await notice.locator("strong").allTextContents()).toEqual(["git"]);
  expect(await notice.locator(".fix.run code").allTextContents()).toEqual(["sudo apt install git", "claude update"]);
  expect(await notice.locator(".fix.page .open").allTextContents()).toEqual(["OpenAI's install page"]);

  const copy = notice.locator(".fix.run").nth(1).locator(".copy");
  await copy.click();
  await expect.poll(() => copy.textContent()).toBe("Copied");
  expect(await page.evaluate(() => (window as any).__copied)).toEqual(["claude update"]);
  expect(await notice.locator(".fix.run").first().locator(".copy").textContent()).toBe("Copy");

  const again = notice.locator(".recheck");
  await again.click();
  await expect.poll(() => again.textContent()).toBe("Checking");
  expect(await again.isDisabled()).toBe(true);
  answer = HEALTHY;
  await expect.poll(() => release !== undefined).toBe(true);
  release!();
  await expect.poll(() => notice.count()).toBe(0);
  expect(asked).toEqual([false, true]);
  await backend.close();
});

test("advice alone is shown with its fixes, and a link opens through the opener", async () => {
  const opened: string[] = [];
  const backend = await open_page(
    "index.html",
    {
      git_run: identity,
      versions: () => ({ ...HEALTHY, codexLoggedIn: false }),
      "plugin:opener|open_url": (args) => opened.push(args.url),
    },
    onboarded,
  );
  await backend.ready;
  const notice = backend.page.locator(".notice.blocking");
  await notice.waitFor();
  expect(await notice.locator(".problem > p:first-child").allTextContents()).toEqual(["codex is installed but not logged in. Run codex login in a terminal."]);
  expect(await notice.locator(".fix.run code").allTextContents()).toEqual(["codex login"]);
  expect(await notice.locator(".recheck").textContent()).toBe("Check again");
  await backend.close();

  const missing = await open_page("index.html", { git_run: identity, versions: () => ({ ...HEALTHY, claude: null, codex: null }), "plugin:opener|open_url": (args) => opened.push(args.url) }, onboarded);
  await missing.ready;
  await missing.page.locator(".fix.page .open", { hasText: "Anthropic's install page" }).click();
  await expect.poll(() => opened).toEqual(["https://docs.anthropic.com/en/docs/claude-code/setup"]);
  await missing.close();
});
