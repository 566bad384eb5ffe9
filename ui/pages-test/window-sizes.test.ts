import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import type { Locator } from "playwright-core";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type Handler } from "./fake-backend";
import { quiet_backend } from "./quiet-backend";
import { CARD, live_session_handlers, PROJECT, write_started_card } from "./started-card";

afterAll(close_browser);

/**
 * The started card on a machine with nothing to warn about, with the assistant open under the
 * panes at its default height, and a board width the person dragged on a wider screen.
 */
async function write_card_with_dock(home: string): Promise<void> {
  await write_started_card(home);
  await mkdir(join(home, "src", "api", ".git", "refs", "heads"), { recursive: true });
  await writeFile(join(home, ".claude.json"), JSON.stringify({ hasCompletedOnboarding: true }));
  const file = join(home, ".varnok", "projects", PROJECT, "board.json");
  const board = JSON.parse(await readFile(file, "utf8"));
  await writeFile(file, JSON.stringify({ ...board, dockOpen: true, boardWidth: 900 }));
}

/** git with the person's identity set. */
const identity: Handler = (args) => {
  const [verb, key] = args.args;
  if (verb === "config" && key === "user.name") return { code: 0, stdout: "Pat Doe\n", stderr: "" };
  if (verb === "config" && key === "user.email") return { code: 0, stdout: "pat@example.com\n", stderr: "" };
  return quiet_backend().git_run(args);
};

/** An element's box, and whether all of it lies inside the window (the page is never scrolled to show it). */
async function window_box(element: Locator): Promise<{ width: number; height: number; inside: boolean }> {
  return element.evaluate((node) => {
    const box = node.getBoundingClientRect();
    const inside = box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
    return { width: Math.round(box.width), height: Math.round(box.height), inside };
  });
}

test.each([
  { width: 1366, height: 768, rows: 16 },
  { width: 1280, height: 720, rows: 16 },
  { width: 1024, height: 700, rows: 0 },
  // The window's smallest: the open dock floats over the panes' bottom, the terminal's part.
  { width: 720, height: 480, rows: 0, floats: true },
])("at $width×$height the board, the card's terminal and the open assistant all have room", async ({ width, height, rows: least, floats }) => {
  let rows = 0;
  const backend = await open_page(
    "index.html",
    {
      ...live_session_handlers(),
      git_run: identity,
      pty_open: (args) => void (rows = args.rows),
      pty_resize: (args) => void (rows = args.rows),
      pty_write: () => null,
      pty_close: () => null,
    },
    write_card_with_dock,
  );
  const { page } = backend;
  await page.setViewportSize({ width, height });
  await backend.ready;
  await page.locator(`[data-card="${CARD}"]`).click();
  await page.locator(".session-toggle button", { hasText: "Terminal" }).click();
  expect(await page.locator(".dock.open.floating").count()).toBe(floats ? 1 : 0);
  await expect_drawn(page.locator(floats ? ".review-pane .pane-tabs" : ".review-pane .terminal"));
  await expect_drawn(page.locator(".dock.open .dock-transcript"));
  await expect_drawn(page.locator(".dock .dock-key"));
  await expect_drawn(page.locator(".dock-prompt textarea"));
  await expect_drawn(page.locator(`[data-card="${CARD}"]`));

  for (const pane of [".board-pane", ".review-pane"]) {
    const box = await window_box(page.locator(pane));
    expect(box.inside, `${pane} inside the window`).toBe(true);
    expect(box.width, `${pane} width`).toBeGreaterThanOrEqual(300);
    expect(box.height, `${pane} height`).toBeGreaterThanOrEqual(300);
  }
  await expect.poll(() => rows, { message: "terminal rows" }).toBeGreaterThanOrEqual(least);
  expect(backend.problems).toEqual([]);
  await backend.close();
});
