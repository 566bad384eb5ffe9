import { readdir, readFile } from "node:fs/promises";
import { basename, join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { card, TWO_REPOS, write_board } from "./board-fixture";
import { drawn_problem } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";

afterAll(close_browser);

const CARDS = Array.from({ length: 200 }, (_, index) => card(`c${String(index).padStart(7, "0")}`, `Card ${index}`));

/** Calls of what the first screen does not show: the checks, facts and follow-ups of the start-up. */
const NOT_ON_THE_FIRST_SCREEN = [
  "versions",
  "owns_agents",
  "billing_env",
  "bundle_kind",
  "plugin:app|version",
  "plugin:updater|check",
  "git_run",
  "allow_dir",
  "mcp_server",
  "plugin:fs|watch",
  "plugin:window|set_title",
];

/** Texts only the code of a view the first screen does not show holds, by that view. */
const LATER_CODE: [string, string][] = [
  ["the terminal widget", "xterm-helper-textarea"],
  ["the review pane", "too large to show"],
  ["the highlighter", "Unknown language"],
  ["the diff reader", "diff --git"],
  ["the configuration sheet", "No line to run. Write one, or delete the action."],
];

/** The page's scripts loaded so far, by file name. */
async function scripts_loaded(backend: FakeBackend): Promise<string[]> {
  const names = await backend.page.evaluate(() => performance.getEntriesByType("resource").map((entry) => entry.name));
  return names.filter((name) => name.endsWith(".js")).map((name) => basename(new URL(name).pathname));
}

/** Which views' code the scripts hold. */
async function views_in(scripts: string[]): Promise<string[]> {
  const code = await Promise.all(scripts.map((script) => readFile(join(dist, "assets", script), "utf8")));
  return LATER_CODE.filter(([, text]) => code.some((held) => held.includes(text))).map(([view]) => view);
}

describe("the first screen", () => {
  test("the last project's board is drawn after only the calls it needs", { timeout: 60_000 }, async () => {
    const backend = await open_page("index.html", {}, (home) => write_board(home, TWO_REPOS, CARDS));
    await backend.page.setViewportSize({ width: 1280, height: 820 });
    const calls_before = await backend.content_drawn;
    // The board is on the screen when the page says so.
    expect(await drawn_problem(backend.page.locator(`[data-card="${CARDS[0].id}"]`))).toBeNull();
    const before = backend.calls.slice(0, calls_before);
    const board_read = before.findIndex((call) => String(call.args.path).endsWith(`/${TWO_REPOS.id}/board.json`));
    expect(board_read, "the board file is read early").toBeGreaterThanOrEqual(0);
    expect(board_read).toBeLessThan(30);
    expect(calls_before).toBeLessThanOrEqual(45);
    expect(before.map((call) => call.cmd).filter((cmd) => NOT_ON_THE_FIRST_SCREEN.includes(cmd))).toEqual([]);
    // What waited for the board still comes.
    await expect.poll(() => backend.calls.some((call) => call.cmd === "versions")).toBe(true);
    await backend.close();
  });

  test("the board is drawn from the start-up's own read while the opening's read of it is still under way", { timeout: 60_000 }, async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let board_reads = 0;
    let backend!: FakeBackend;
    const read_versioned = async (args: Record<string, any>) => {
      if (String(args.path).endsWith(`/${TWO_REPOS.id}/board.json`) && ++board_reads === 2) await held;
      return backend.machine.invoke("plugin:fs|read_text_file_versioned", args);
    };
    backend = await open_page("index.html", { "plugin:fs|read_text_file_versioned": read_versioned }, (home) => write_board(home, TWO_REPOS, CARDS));
    await backend.page.setViewportSize({ width: 1280, height: 820 });
    await backend.content_drawn;
    expect(await drawn_problem(backend.page.locator(`[data-card="${CARDS[0].id}"]`))).toBeNull();
    expect(board_reads).toBe(2);
    release();
    await expect.poll(() => backend.calls.some((call) => call.cmd === "versions")).toBe(true);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("a card picked on the board drawn before the opening's read stays picked once that read is in", { timeout: 60_000 }, async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    let board_reads = 0;
    let backend!: FakeBackend;
    const read_versioned = async (args: Record<string, any>) => {
      if (String(args.path).endsWith(`/${TWO_REPOS.id}/board.json`) && ++board_reads === 2) await held;
      return backend.machine.invoke("plugin:fs|read_text_file_versioned", args);
    };
    backend = await open_page("index.html", { "plugin:fs|read_text_file_versioned": read_versioned }, (home) => write_board(home, TWO_REPOS, CARDS));
    await backend.content_drawn;
    await backend.page.locator(`[data-card="${CARDS[1].id}"]`).click();
    const title = backend.page.locator(".pane-title h2");
    await expect.poll(() => title.textContent()).toBe(CARDS[1].title);
    release();
    await expect.poll(() => backend.calls.some((call) => call.cmd === "versions")).toBe(true);
    await backend.settled();
    expect(await title.textContent()).toBe(CARDS[1].title);
    await backend.close();
  });

  test("its board is drawn by code that holds none of the views it does not show, which load once the page is idle", { timeout: 60_000 }, async () => {
    const all_scripts = (await readdir(join(dist, "assets"))).filter((file) => file.endsWith(".js"));
    expect(await views_in(all_scripts), "every view's text is in the built code").toEqual(LATER_CODE.map(([view]) => view));
    const backend = await open_page("index.html", {}, (home) => write_board(home, TWO_REPOS, CARDS));
    await backend.content_drawn;
    expect(await views_in(await scripts_loaded(backend))).toEqual([]);
    await backend.settled();
    await expect.poll(async () => views_in(await scripts_loaded(backend))).toEqual(["the review pane", "the highlighter", "the diff reader", "the configuration sheet"]);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("the first screen's text names the page's own faces first, loaded by the time the board is drawn", { timeout: 60_000 }, async () => {
    const backend = await open_page("index.html", {}, (home) => write_board(home, TWO_REPOS, CARDS.slice(0, 3)));
    await backend.content_drawn;
    const found = await backend.page.evaluate(() => {
      const unquoted = (family: string) => family.trim().replace(/^["']|["']$/g, "");
      const faces = [...(document.fonts as unknown as Iterable<FontFace>)];
      const own = new Set(faces.map((face) => unquoted(face.family)));
      const stacks = new Set(Array.from(document.querySelectorAll("body *"), (element) => getComputedStyle(element).fontFamily));
      const first = new Set([...stacks].map((stack) => unquoted(stack.split(",")[0])));
      return {
        named_first_elsewhere: [...first].filter((family) => !own.has(family)),
        unloaded: [...first].filter((family) => own.has(family) && !faces.some((face) => unquoted(face.family) === family && face.status === "loaded")),
      };
    });
    expect(found).toEqual({ named_first_elsewhere: [], unloaded: [] });
    await backend.close();
  });
});
