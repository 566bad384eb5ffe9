import type { Page } from "playwright-core";
import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { card } from "./board-fixture";
import { count_redraws, redrawn } from "./redrawn";
import { appendFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { read_json, state_path, state_root, tabs_of, type ProjectFixture } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const A: ProjectFixture = { id: "aaaa0001", name: "Alpha", cards: [card("c0000001", "Fix login", { column: "review" })] };
const B: ProjectFixture = { id: "aaaa0002", name: "Beta", cards: [] };
const C: ProjectFixture = {
  id: "aaaa0003",
  name: "Gamma",
  repos: ["api", "web", "docs"].map((name) => ({ name, path: `/srv/${name}`, defaultBranch: "main" })),
  cards: [card("c0000003", "Ship it")],
};

async function open_with(settings: Record<string, unknown>, projects = [A, B, C]) {
  backend = await open_page("index.html", {}, state_root(settings, projects));
  await backend.ready;
  return backend.page;
}

const stored_tabs = async () => (await read_json(state_path(backend.home, "active.json"))).openProjectIds;

describe("project tabs", () => {
  test("are restored from the settings in their stored order, without projects that no longer exist", async () => {
    const page = await open_with({ activeProjectId: "aaaa0001", openProjectIds: ["aaaa0002", "gone0000", "aaaa0001"] });
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Beta", "Alpha"], shown: "Alpha" });
    await expect.poll(stored_tabs).toEqual(["aaaa0002", "aaaa0001"]);
    // The card in Review needs the person: its tab carries the count, and the tooltip says so.
    expect(await page.locator(".project-tab.on .needs").textContent()).toBe("1");
    expect(await page.locator(".project-tab.on .tab-name").getAttribute("title")).toBe("Alpha — Ctrl+2 · 1 card waiting on you");
    expect(await page.locator(".project-tab .tab-name").first().getAttribute("title")).toBe("Beta — Ctrl+1");
    expect(backend.problems).toEqual([]);
  });

  test("one tab has no close button; a project from the menu is added last and shown", async () => {
    const page = await open_with({ activeProjectId: "aaaa0001" });
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha"], shown: "Alpha" });
    expect(await page.locator(".project-tab .close").count()).toBe(0);
    await page.locator(".add-tab .add").dispatchEvent("mousedown");
    const rows = page.locator(".project-menu .row");
    await expect_drawn(rows.filter({ hasText: "Gamma" }));
    expect(await rows.locator(".menu-name").allTextContents()).toEqual(["Beta", "Gamma"]);
    expect(await rows.locator(".menu-meta").allTextContents()).toEqual(["1 repo", "3 repos"]);
    await rows.filter({ hasText: "Gamma" }).click();
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha", "Gamma"], shown: "Gamma" });
    await expect.poll(() => page.locator(".project-menu").count()).toBe(0);
    await expect.poll(stored_tabs).toEqual(["aaaa0001", "aaaa0003"]);
    await expect.poll(() => page.locator(".card").allTextContents()).toEqual([expect.stringContaining("Ship it")]);
  });

  test.each([
    ["the shown first tab opens its right neighbour", "aaaa0001", "Alpha", { names: ["Beta", "Gamma"], shown: "Beta" }],
    ["the shown last tab opens its left neighbour", "aaaa0003", "Gamma", { names: ["Alpha", "Beta"], shown: "Beta" }],
    ["another tab keeps the shown project", "aaaa0001", "Beta", { names: ["Alpha", "Gamma"], shown: "Alpha" }],
  ])("closing %s", async (_name, active, closed, after) => {
    const page = await open_with({ activeProjectId: active, openProjectIds: ["aaaa0001", "aaaa0002", "aaaa0003"] });
    await expect.poll(async () => (await tabs_of(page)).names.length).toBe(3);
    await page.getByTitle(`Close ${closed}`).click();
    await expect.poll(() => tabs_of(page)).toEqual(after);
    await expect.poll(async () => (await stored_tabs()).length).toBe(2);
  });

  test("Ctrl and a tab's digit opens that tab; a digit past the tabs keeps its default", async () => {
    const page = await open_with({ activeProjectId: "aaaa0001", openProjectIds: ["aaaa0001", "aaaa0002"] });
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha", "Beta"], shown: "Alpha" });
    await page.keyboard.press("Control+2");
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha", "Beta"], shown: "Beta" });
    const kept = await page.evaluate(() => {
      const event = new KeyboardEvent("keydown", { key: "4", ctrlKey: true, cancelable: true });
      return window.dispatchEvent(event);
    });
    expect(kept).toBe(true);
  });
});

describe("switching projects", () => {
  const many = (id: string, name: string): ProjectFixture => ({
    id,
    name,
    cards: Array.from({ length: 60 }, (_, i) => card(`${id.slice(4)}${i.toString(16).padStart(4, "0")}`, `${name} card ${i}`)),
  });
  const alpha = many("aaaa0011", "Alpha");
  const beta = many("aaaa0012", "Beta");
  const show = async (page: Page, name: string) => {
    await page.locator(".project-tab .tab-name", { hasText: name }).click();
    await expect.poll(() => page.locator(".card").first().textContent()).toContain(`${name} card 0`);
    await backend.settled();
  };
  /** Both projects open on Alpha, each board shown and read once (there and back). */
  const opened_both = async (init?: () => void) => {
    backend = await open_page("index.html", {}, state_root({ activeProjectId: alpha.id, openProjectIds: [alpha.id, beta.id] }, [alpha, beta]), init);
    await backend.ready;
    const page = backend.page;
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha", "Beta"], shown: "Alpha" });
    await backend.settled();
    await show(page, "Beta");
    await show(page, "Alpha");
    return page;
  };

  test("draws the entered board's tiles once, and writes no board the opening left as it was", async () => {
    const page = await opened_both(count_redraws);
    await redrawn(page);
    const before = backend.calls.length;

    await show(page, "Beta");

    // Each tile of the board now shown was drawn once, for the first picture, and none again as the opening read the rest.
    expect((await redrawn(page)).card).toBe(await page.locator(".card").count());
    const board_writes = backend.calls.slice(before).filter((call) => call.cmd === "plugin:fs|replace_text_file" && call.args.path.endsWith("board.json"));
    expect(board_writes).toEqual([]);
    expect(backend.problems).toEqual([]);
  });

  test("back on a tab, sets up nothing and reads no file it read before; a file that changed meanwhile is read", async () => {
    const page = await opened_both();
    const reads = new Set(["plugin:fs|read_text_file", "plugin:fs|read_text_file_versioned", "plugin:fs|read_file", "plugin:fs|read", "plugin:fs|open"]);
    const set_up = new Set(["plugin:fs|watch", "plugin:fs|write_text_file"]);
    const switch_to = async (name: string) => {
      const before = backend.calls.length;
      await show(page, name);
      return backend.calls.slice(before).map(({ cmd, args }) => ({ cmd, file: String(args.path ?? "").split("/").slice(-2).join("/") }));
    };

    const files_read = (calls: { cmd: string; file: string }[]) => [...new Set(calls.filter(({ cmd, file }) => reads.has(cmd) && file !== "").map(({ file }) => file))];

    const calls = await switch_to("Beta");
    expect(files_read(calls)).toEqual([]);
    // No watch is set up, and none ended (nor any file handle closed).
    expect(calls.filter(({ cmd }) => set_up.has(cmd) || cmd === "plugin:resources|close")).toEqual([]);
    // Both projects are on the same repository, whose worktrees git listed before.
    expect(calls.filter(({ cmd }) => cmd === "git_run")).toEqual([]);
    // The settings are written over the text last written, not read first.
    expect(calls.filter(({ file }) => file.endsWith("active.json"))).toEqual([{ cmd: "plugin:fs|replace_text_file", file: ".varnok/active.json" }]);

    // While Alpha is away, its run log grows and Claude Code's file changes: both are read again, nothing else.
    const run_log = state_path(backend.home, "projects", alpha.id, "events", "_project.jsonl");
    await appendFile(run_log, `${JSON.stringify({ at: 1, varnok: { type: "freed" } })}\n`);
    backend.machine.changed(run_log);
    const claude_config = join(backend.home, ".claude.json");
    await writeFile(claude_config, JSON.stringify({ projects: {} }));
    backend.machine.changed(claude_config);
    await expect.poll(() => backend.calls.filter(({ cmd, args }) => cmd === "plugin:fs|read_text_file" && args.path === claude_config).length).toBe(1);
    const back = await switch_to("Alpha");
    expect(files_read(back)).toEqual(["events/_project.jsonl"]);
    expect(back.filter(({ cmd }) => set_up.has(cmd))).toEqual([]);
    expect(backend.problems).toEqual([]);
  });
});
