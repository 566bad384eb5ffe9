import { readFile } from "node:fs/promises";
import { afterAll, describe, expect, test } from "vitest";
import { card, TWO_REPOS, write_board } from "./board-fixture";
import { drawn_problem } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { state_path } from "./state-root";

afterAll(close_browser);

const CARDS = [card("c0000001", "Mend the login"), card("c0000002", "Count the visits")];

/** A last screen as the shell serves it, right after the root, with the script that shows it: one block where the board's tiles would be. */
const with_last_screen = (html: string) =>
  html.replace(
    '<div id="root"></div>',
    `<div id="root"></div><div id="last-screen" inert aria-hidden="true"><main class="app"><div class="shot-mark" style="margin: 100px; width: 80px; height: 80px; background: red"></div></main></div><script src="/last-screen.js"></script>`,
  );

describe("the last screen", () => {
  test("covers the window until the board is drawn, then goes; the page then keeps the board it draws, with the file's version", { timeout: 60_000 }, async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let backend!: FakeBackend;
    const board_file = () => state_path(backend.home, "projects", TWO_REPOS.id, "board.json");
    const read_versioned = async (args: Record<string, any>) => {
      if (args.path === board_file()) await held;
      return backend.machine.invoke("plugin:fs|read_text_file_versioned", args);
    };
    backend = await open_page("index.html", { "plugin:fs|read_text_file_versioned": read_versioned }, (home) => write_board(home, TWO_REPOS, CARDS), undefined, with_last_screen);
    const { page } = backend;
    await page.setViewportSize({ width: 1280, height: 820 });
    await backend.ready;
    // The page's own frame is drawn beneath it, without a board.
    // Shown once the page's faces have loaded.
    const overlay = page.locator("#last-screen");
    await expect.poll(() => overlay.boundingBox()).toEqual({ x: 0, y: 0, width: 1280, height: 820 });
    // It is inert and takes no pointer events, which a hit test passes over: it is looked for as if it took them.
    const hit_testable = (on: boolean) =>
      overlay.evaluate((element: HTMLElement, on) => {
        element.inert = !on;
        element.style.pointerEvents = on ? "auto" : "";
      }, on);
    await hit_testable(true);
    expect(await drawn_problem(page.locator("#last-screen .shot-mark"))).toBeNull();
    await hit_testable(false);
    expect(await page.locator(".app").count()).toBe(2);
    release();
    await backend.content_drawn;
    await expect.poll(() => overlay.count()).toBe(0);
    expect(await drawn_problem(page.locator(`[data-card="${CARDS[0].id}"]`))).toBeNull();

    // A card filed changes the board; its copy is written once the board's write is done and the board stays.
    await page.keyboard.press("Control+n");
    await page.keyboard.type("Fresh card");
    await page.keyboard.press("Control+Enter");
    const kept = state_path(backend.home, "last-screen.json");
    await expect.poll(() => readFile(kept, "utf8").catch(() => ""), { timeout: 20_000 }).toContain("Fresh card");
    const file = JSON.parse(await readFile(kept, "utf8"));
    const board = (await backend.machine.invoke("plugin:fs|read_text_file_versioned", { path: board_file() })) as { content: string; version: string };
    expect([file.project, file.board, file.zoom]).toEqual([TWO_REPOS.id, board.version, 1]);
    for (const { id } of JSON.parse(board.content).tasks) expect(file.html).toContain(`data-card="${id}"`);
    expect(file.html).not.toMatch(/<(script|style|link|meta|base|iframe|frame|object|embed|form)[\s/>]|role="dialog"|last-screen/i);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("hides itself after a while when the page's code never draws its own screen", { timeout: 60_000 }, async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const backend = await open_page("index.html", { "plugin:fs|read_text_file_versioned": () => held }, (home) => write_board(home, TWO_REPOS, CARDS), undefined, with_last_screen);
    await backend.ready;
    const overlay = backend.page.locator("#last-screen");
    // Shown once the page's faces have loaded; then its expiry runs.
    await expect.poll(() => overlay.evaluate((element) => getComputedStyle(element).display)).toBe("block");
    expect(await overlay.evaluate((element) => getComputedStyle(element).visibility)).toBe("visible");
    // Ten seconds on: the page is still waiting for its board.
    await overlay.evaluate((element) => element.getAnimations().forEach((animation) => (animation.currentTime = 10_000)));
    expect(await overlay.evaluate((element) => getComputedStyle(element).visibility)).toBe("hidden");
    release();
    await backend.close();
  });

  test("goes when there is no project to open", { timeout: 60_000 }, async () => {
    const backend = await open_page("index.html", {}, undefined, undefined, with_last_screen);
    await backend.content_drawn;
    await expect.poll(() => backend.page.locator("#last-screen").count()).toBe(0);
    await backend.close();
  });
});
