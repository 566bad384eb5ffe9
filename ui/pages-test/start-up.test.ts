import { afterAll, describe, expect, test } from "vitest";
import { card, TWO_REPOS, write_board } from "./board-fixture";
import { drawn_problem } from "./drawn";
import { close_browser, open_page } from "./fake-backend";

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
