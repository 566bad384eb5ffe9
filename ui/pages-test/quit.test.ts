import { writeFile } from "node:fs/promises";
import { afterAll, afterEach, describe, expect, test } from "vitest";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { card } from "./board-fixture";
import { read_json, state_path, state_root, write_hooks, type ProjectFixture } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

const LONG_TITLE = "Rewrite the payment reconciliation job for all";
const SHOP: ProjectFixture = {
  id: "aaaa0001",
  name: "Shop",
  cards: ["c0000001", "c0000002", "c0000003"].map((id) => card(id, `card ${id}`, { column: "development", started: true })),
};
const DOCS: ProjectFixture = { id: "aaaa0002", name: "Docs", cards: [card("c0000004", LONG_TITLE, { column: "development", started: true })] };

/** The machine: which sessions live, what their logs say last, and how the question is answered. */
interface Machine {
  sessions: string[];
  hooks: [string, string, string][];
  answer?: string;
  owns?: boolean;
  /** Something on the desktop shows the tray icon; it does unless said otherwise. */
  tray?: boolean;
}

async function open_quit(machine: Machine) {
  backend = await open_page(
    "index.html",
    {
      list_sessions: () => machine.sessions,
      has_session: (args) => machine.sessions.includes(`varnok-${args.task}`),
      kill_session: () => null,
      quit_waiting: () => null,
      owns_agents: () => machine.owns ?? true,
      tray_shown: () => machine.tray ?? true,
      "plugin:dialog|message": () => machine.answer ?? "Cancel",
      "plugin:process|exit": () => null,
    },
    async (home) => {
      await state_root({ activeProjectId: "aaaa0001" }, [SHOP, DOCS])(home);
      for (const [project, id, hook] of machine.hooks) await write_hooks(home, project, id, [[1_800_000_000, hook]]);
    },
  );
  await backend.ready;
  await backend.page.locator(".project-tab.on").waitFor();
  return backend;
}

const calls_of = (cmd: string) => backend.calls.filter((call) => call.cmd === cmd).map((call) => call.args);

describe("quitting from the tray", () => {
  test("with nothing working ends the idle sessions and exits at once, without a question", async () => {
    await open_quit({
      sessions: ["varnok-c0000001", "varnok-c0000002", "varnok-c0000003", "varnok-0bad0bad", "varnok-actions"],
      hooks: [
        ["aaaa0001", "c0000001", "Stop"],
        ["aaaa0001", "c0000002", "PermissionRequest"],
        ["aaaa0001", "c0000003", "SessionEnd"],
      ],
    });
    await backend.emit("varnok://quit");
    await expect.poll(() => calls_of("plugin:process|exit")).toEqual([{ code: 0 }]);
    expect(calls_of("kill_session")).toEqual([{ task: "c0000001" }, { task: "c0000003" }]);
    expect(calls_of("plugin:dialog|message")).toEqual([]);
  });

  test.each([
    ["Cancel", []],
    ["Quit now", [{ code: 0 }]],
  ])("while agents work asks first; %s", async (answer, exits) => {
    await open_quit({
      sessions: ["varnok-c0000001", "varnok-c0000002", "varnok-c0000004"],
      hooks: [
        ["aaaa0001", "c0000001", "UserPromptSubmit"],
        ["aaaa0001", "c0000002", "Stop"],
        ["aaaa0002", "c0000004", "PostToolUse"],
      ],
      answer,
    });
    await backend.emit("varnok://quit");
    await expect.poll(() => calls_of("plugin:dialog|message")).toEqual([
      {
        message:
          "card c0000001 and 1 more are still working.\n\nVarnok runs its agents itself, so quitting ends them. \u201cQuit when agents finish\u201d waits for them instead.",
        title: "Quit Varnok",
        kind: "warning",
        buttons: { ok: "Quit now", cancel: "Cancel" },
      },
    ]);
    if (exits.length === 0) await backend.page.waitForTimeout(1000);
    await expect.poll(() => calls_of("plugin:process|exit")).toEqual(exits);
    expect(await backend.page.locator(".error-line").count()).toBe(0);
  });

  test.each([
    ["the tray's Quit Varnok", true, " \u201cQuit when agents finish\u201d waits for them instead."],
    ["Ctrl+Q", true, " \u201cQuit when agents finish\u201d waits for them instead."],
    ["a close of the main window where no tray is shown", false, ""],
    ["Ctrl+Q where no tray is shown", false, ""],
  ])("%s asks while agents work, naming the tray only where it is shown", async (how, tray, instead) => {
    await open_quit({ sessions: ["varnok-c0000001"], hooks: [["aaaa0001", "c0000001", "UserPromptSubmit"]], answer: "Quit now", tray });
    // The shell turns a close of the main window without a tray into the tray's own quit event.
    if (how.startsWith("Ctrl+Q")) await backend.page.keyboard.press("Control+q");
    else await backend.emit("varnok://quit");
    await expect.poll(() => calls_of("plugin:dialog|message").map((args) => args.message)).toEqual([
      `card c0000001 is still working.\n\nVarnok runs its agents itself, so quitting ends them.${instead}`,
    ]);
    await expect.poll(() => calls_of("plugin:process|exit")).toEqual([{ code: 0 }]);
  });

  test("a board that cannot be read asks with the failure", async () => {
    await open_quit({ sessions: [], hooks: [] });
    await writeFile(state_path(backend.home, "projects", "aaaa0002", "board.json"), "{ broken");
    await backend.emit("varnok://quit");
    await expect.poll(() => calls_of("plugin:dialog|message").map((args) => args.message.split("\n\n"))).toEqual([
      [expect.stringMatching(/^Varnok could not check whether an agent is still working: .*JSON/), "Every agent this app is running ends here. \u201cQuit when agents finish\u201d waits for them instead."],
    ]);
  });

  test("waits while agents work, showing the first of them shortened, until cancelled", async () => {
    await open_quit({ sessions: ["varnok-c0000004"], hooks: [["aaaa0002", "c0000004", "UserPromptSubmit"]] });
    await backend.emit("varnok://quit-when-finished");
    await expect.poll(() => calls_of("quit_waiting").at(-1)).toEqual({ waiting: `Quit waits on ${LONG_TITLE.slice(0, 39)}…` });
    await backend.emit("varnok://cancel-quit");
    await expect.poll(() => calls_of("quit_waiting").at(-1)).toEqual({ waiting: null });
    expect(calls_of("plugin:process|exit")).toEqual([]);
  });

  test("waits until the last agent stops, then puts what it wrote on its board and exits without a question", async () => {
    await open_quit({ sessions: ["varnok-c0000004"], hooks: [["aaaa0002", "c0000004", "UserPromptSubmit"]] });
    await backend.emit("varnok://quit-when-finished");
    await expect.poll(() => calls_of("quit_waiting").length).toBeGreaterThan(1);
    const log = state_path(backend.home, "projects", "aaaa0002", "events", "c0000004.jsonl");
    await writeFile(log, JSON.stringify({ at: 1_800_000_001, varnok: { type: "complete" } }) + "\n", { flag: "a" });
    await write_hooks(backend.home, "aaaa0002", "c0000004", [[1_800_000_001, "Stop"]]);
    // Another project's cards are looked at again on the next pass, 5 s after the last.
    await expect.poll(() => calls_of("plugin:process|exit"), { timeout: 40_000 }).toEqual([{ code: 0 }]);
    expect(calls_of("kill_session")).toEqual([{ task: "c0000004" }]);
    expect(calls_of("plugin:dialog|message")).toEqual([]);
    const [docs] = (await read_json(state_path(backend.home, "projects", "aaaa0002", "board.json"))).tasks;
    expect(docs).toMatchObject({ column: "review", reachedReviewBy: "agent", consumedEvents: 3 });
  });
});
