import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { card } from "./board-fixture";
import { read_json, state_path, state_root, tabs_of } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const SHOP = { id: "aaaa0001", name: "Shop", cards: [card("c0000001", "card c0000001")] };
const DOCS = { id: "aaaa0002", name: "Docs", cards: [card("c0000002", "Spell check")] };

async function open_and_click(clicked: { project: string; card: string }, window_show: () => unknown = () => null) {
  backend = await open_page("index.html", { window_show }, state_root({ activeProjectId: "aaaa0001" }, [SHOP, DOCS]));
  await backend.ready;
  await expect.poll(() => tabs_of(backend.page)).toEqual({ names: ["Shop"], shown: "Shop" });
  // The start-up's own write of the tabs may still be on its way after the board shows.
  await expect.poll(async () => (await read_json(state_path(backend.home, "active.json"))).openProjectIds).toEqual(["aaaa0001"]);
  await backend.emit("varnok://notification-clicked", clicked);
  return backend.page;
}

describe("a click on a card's notification", () => {
  test("shows the window, then opens the card's project in a new tab and selects the card", async () => {
    let tabs_when_shown: unknown;
    const page = await open_and_click({ project: "aaaa0002", card: "c0000002" }, async () => {
      tabs_when_shown = (await read_json(state_path(backend.home, "active.json"))).openProjectIds;
      return null;
    });
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Shop", "Docs"], shown: "Docs" });
    await expect.poll(async () => (await read_json(state_path(backend.home, "projects", "aaaa0002", "board.json"))).selected).toBe("c0000002");
    expect(tabs_when_shown).toEqual(["aaaa0001"]);
  });

  test("of a project that no longer exists only shows the window", async () => {
    const page = await open_and_click({ project: "0000dead", card: "c0000002" });
    await expect.poll(() => backend.calls.filter((call) => call.cmd === "window_show").length).toBe(1);
    await page.waitForTimeout(500);
    expect(await tabs_of(page)).toEqual({ names: ["Shop"], shown: "Shop" });
  });

  test("that cannot show the window says so", async () => {
    const page = await open_and_click({ project: "aaaa0002", card: "c0000002" }, () => {
      throw "no main window";
    });
    await expect.poll(() => page.locator(".error-line pre").allTextContents()).toEqual(["Could not open the card that was notified: no main window"]);
    await expect_drawn(page.locator(".error-line pre"));
    expect((await tabs_of(page)).names).toEqual(["Shop"]);
  });
});
