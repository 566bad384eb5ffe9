import { afterAll, afterEach, describe, expect, test } from "vitest";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend, type Handler } from "./fake-backend";
import { card } from "./board-fixture";
import { read_json, state_path, state_root, tabs_of, write_hooks, type ProjectFixture } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const OPEN: ProjectFixture = {
  id: "aaaa0001",
  name: "Alpha",
  cards: [
    card("c0000001", "Working card", { column: "development", started: true }),
    card("c0000002", "Stopped card", { column: "development", started: true }),
    card("c0000003", "Died card", { column: "development", started: true, agentDied: "The agent died (kill)." }),
  ],
};
const OTHER: ProjectFixture = { id: "aaaa0002", name: "Beta", cards: [card("c0000004", "Waiting card", { column: "development", started: true })] };

async function open_with(handlers: Record<string, Handler>, settings: Record<string, unknown> = {}) {
  backend = await open_page("index.html", handlers, async (home) => {
    await state_root({ activeProjectId: "aaaa0001", maxConcurrent: 2, ...settings }, [OPEN, OTHER])(home);
    await write_hooks(home, "aaaa0002", "c0000004", [[1_800_000_000, "PermissionRequest"]]);
  });
  await backend.ready;
  await backend.page.locator(".project-tab.on").waitFor();
  return backend.page;
}

/** The live count as drawn: the needs marker (none without needs) and the running count against the cap. */
const count_of = (page: FakeBackend["page"]) =>
  page.evaluate(() => ({
    needs: document.querySelector(".live-count .count .needs")?.textContent ?? null,
    live: document.querySelector(".live-count .count .live")?.textContent ?? null,
  }));

/** The agents list as drawn: each section's project and its rows (title, column, badge). */
const agent_list = (page: FakeBackend["page"]) =>
  page.evaluate(() =>
    Array.from(document.querySelectorAll(".agent-list .agent-section")).map((section) => ({
      project: section.querySelector(".agent-project")?.textContent,
      rows: Array.from(section.querySelectorAll(".row")).map((row) =>
        [row.querySelector(".menu-name")?.textContent, row.querySelector(".menu-meta")?.textContent, row.querySelector(".needs")?.textContent ?? null, row.tagName],
      ),
    })),
  );

describe("agents list", () => {
  // Each case: what the machine answers, the count drawn, and the list drawn.
  test.each([
    {
      name: "this app's sessions, a turn, a session no board holds and agents of another app",
      sessions: ["varnok-c0000001", "varnok-c0000004", "varnok-deadbeef", "varnok-actions"],
      turns: [{ card: "c0000001", action: "Lint" }],
      machine: 5,
      count: { needs: "2", live: "6 /" },
      list: [
        {
          project: "Alpha",
          rows: [
            ["Working card", "Development", null, "BUTTON"],
            ["Working card", "Lint · running", null, "BUTTON"],
            ["Died card", "Development", "died", "BUTTON"],
          ],
        },
        { project: "Beta", rows: [["Waiting card", "Development", "waiting", "BUTTON"]] },
        {
          project: "Another Varnok on this machine",
          rows: [
            ["varnok-deadbeef", "", null, "SPAN"],
            ["An agent this Varnok cannot see", "", null, "SPAN"],
            ["An agent this Varnok cannot see", "", null, "SPAN"],
          ],
        },
      ],
    },
    {
      name: "no machine count: this app's card sessions are counted, the actions session is not",
      sessions: ["varnok-c0000001", "varnok-actions"],
      turns: [],
      machine: null,
      count: { needs: "1", live: "1 /" },
      list: [{ project: "Alpha", rows: [["Working card", "Development", null, "BUTTON"], ["Died card", "Development", "died", "BUTTON"]] }],
    },
  ])("$name", async ({ sessions, turns, machine, count, list }) => {
    const page = await open_with({
      list_sessions: () => sessions,
      has_session: (args) => sessions.includes(`varnok-${args.task}`),
      turns_running: () => turns,
      machine_agents: () => machine,
    });
    await expect.poll(() => count_of(page)).toEqual(count);
    await expect.poll(() => agent_list(page)).toEqual(list);
  });

  test("with nothing running and nothing needed there is no list, and the count reads 0 /", async () => {
    backend = await open_page("index.html", {}, state_root({ activeProjectId: "aaaa0002" }, [{ id: "aaaa0002", name: "Beta", cards: [] }]));
    await backend.ready;
    await expect.poll(() => count_of(backend.page)).toEqual({ needs: null, live: "0 /" });
    await backend.page.locator(".live-count .count").dispatchEvent("mousedown");
    expect(await backend.page.locator(".agent-list").count()).toBe(0);
  });

  test("a row of another project opens that project in a new tab with the card selected", async () => {
    const page = await open_with({ list_sessions: () => ["varnok-c0000004"], has_session: () => true, machine_agents: () => 1 });
    await page.locator(".live-count .count").dispatchEvent("mousedown");
    await expect_drawn(page.locator(".agent-list.open button.row", { hasText: "Waiting card" }));
    await page.locator(".agent-list button.row", { hasText: "Waiting card" }).click();
    await expect.poll(() => tabs_of(page)).toEqual({ names: ["Alpha", "Beta"], shown: "Beta" });
    await expect.poll(async () => (await read_json(state_path(backend.home, "projects", "aaaa0002", "board.json"))).selected).toBe("c0000004");
    expect(await page.locator(".agent-list.open").count()).toBe(0);
  });
});

describe("cap stepper", () => {
  const stored_cap = async () => (await read_json(state_path(backend.home, "active.json"))).maxConcurrent;

  test("steps the cap and stores it; at one it goes no lower", async () => {
    const page = await open_with({}, { maxConcurrent: 1 });
    const cap = page.locator(".cap-stepper .cap");
    await expect.poll(() => cap.textContent()).toBe("1");
    expect(await page.getByTitle("One agent fewer").isDisabled()).toBe(true);
    await page.getByTitle("One agent more").click();
    await page.getByTitle("One agent more").click();
    await expect.poll(stored_cap).toBe(3);
    expect(await cap.textContent()).toBe("3");
    await page.getByTitle("One agent fewer").click();
    await expect.poll(stored_cap).toBe(2);
  });

  test("a cap that cannot be stored stays in force and says so", async () => {
    const page = await open_with({});
    await expect.poll(() => page.locator(".cap-stepper .cap").textContent()).toBe("2");
    // Only the write of the new cap fails.
    backend.machine.fail = (cmd, args) =>
      cmd === "plugin:fs|write_text_file" && String(args.path).includes("active.json") && String(args.data).includes('"maxConcurrent": 3') ? "no space left" : undefined;
    await page.getByTitle("One agent more").click();
    await expect.poll(() => page.locator(".error-line pre").allTextContents()).toEqual(["Could not save how many agents run at once: no space left"]);
    expect(await page.locator(".cap-stepper .cap").textContent()).toBe("3");
  });
});
