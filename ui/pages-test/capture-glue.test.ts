import { readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { TWO_REPOS, write_board } from "./board-fixture";
import { emitted } from "./capture-fixture";
import { close_browser, open_page, type FakeBackend, type Handler } from "./fake-backend";

afterAll(close_browser);

const DEFAULT = "CommandOrControl+Alt+Shift+N";
// The shortcut is taken once the start-up has read the settings, which a busy machine slows.
const SLOW = { timeout: 15_000 };

interface Shortcuts {
  /** Each registration the page asked for: its accelerators and its handler. */
  registered: { shortcuts: string[]; handler: number }[];
  handlers: Record<string, Handler>;
}

function shortcuts(refused: string[] = []): Shortcuts {
  const registered: Shortcuts["registered"] = [];
  return {
    registered,
    handlers: {
      "plugin:global-shortcut|register": (args) => {
        const held = args.shortcuts.find((accelerator: string) => refused.includes(accelerator));
        if (held) throw `could not take ${held}: the key combination is held elsewhere`;
        registered.push({ shortcuts: args.shortcuts, handler: args.handler });
      },
      "plugin:global-shortcut|unregister": () => null,
      panel_open: () => null,
      panel_close: () => null,
      window_show: () => null,
    },
  };
}

/** The main window on a project "Road" (or on none), with these settings in active.json. */
async function open_main(settings: object, keys: Shortcuts, project = true): Promise<FakeBackend> {
  const backend = await open_page("index.html", keys.handlers, async (home) => {
    if (project) await write_board(home, TWO_REPOS, [], settings);
  });
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  if (project) await backend.page.locator(".board-head").waitFor();
  return backend;
}

async function press(backend: FakeBackend, keys: Shortcuts) {
  const handler = keys.registered.at(-1)!.handler;
  await backend.page.evaluate((id) => {
    const bridge = (window as any).__VARNOK_BRIDGE__;
    bridge._callback(id, { shortcut: "x", state: "Pressed" });
    bridge._callback(id, { shortcut: "x", state: "Released" });
  }, handler);
}

describe("the capture shortcut in the main window", () => {
  test.each([
    ["no setting takes the default", {}, [[DEFAULT]]],
    ["a hand-written accelerator is taken as written", { fileAnywhere: "Ctrl+Alt+Space" }, [["Ctrl+Alt+Space"]]],
    ["the empty setting takes none", { fileAnywhere: "" }, []],
  ])("%s", async (_, settings, expected) => {
    const keys = shortcuts();
    const backend = await open_main(settings, keys);
    if (expected.length > 0) await expect.poll(() => keys.registered.length, SLOW).toBe(1);
    // Nothing to wait for: a registration would come once the start-up has read the settings.
    else await backend.page.waitForTimeout(3000);
    expect(keys.registered.map((one) => one.shortcuts)).toEqual(expected);
    await backend.close();
  });

  test("an accelerator another program holds is one error line, in symbols", async () => {
    const keys = shortcuts([DEFAULT]);
    const backend = await open_main({}, keys);
    await expect
      .poll(() => backend.page.locator(".error-line").allTextContents(), SLOW)
      .toEqual([expect.stringContaining(`Could not take Ctrl+Alt+Shift+N for filing a task from anywhere: could not take ${DEFAULT}: the key combination is held elsewhere. Another app may already hold it.`)]);
    await backend.close();
  });
});

describe("the panel's side in the main window", () => {
  test("a press opens the panel at the saved size; its ready gets the open project's form, its card lands on the board", async () => {
    const keys = shortcuts();
    const backend = await open_main({ panelSize: { width: 640, height: 300 } }, keys);
    await expect.poll(() => keys.registered.length, SLOW).toBe(1);
    await press(backend, keys);
    await expect.poll(() => backend.calls.filter((call) => call.cmd === "panel_open").map((call) => call.args)).toEqual([{ size: { width: 640, height: 300 } }]);
    await backend.emit("varnok://panel-ready");
    await expect.poll(() => emitted(backend, "varnok://panel-open").length).toBe(1);
    const [state] = emitted(backend, "varnok://panel-open") as Record<string, any>[];
    expect(state).toMatchObject({ mode: "panel", size: { width: 640, height: 300 }, project: "Road", projectId: TWO_REPOS.id, projects: [{ id: TWO_REPOS.id, name: "Road" }] });
    expect(state.repos.map((repo: { name: string }) => repo.name)).toEqual(["api", "web"]);
    // A second press while the panel is up only brings it back to the title.
    await press(backend, keys);
    await expect.poll(() => emitted(backend, "varnok://panel-again").length).toBe(1);
    await backend.emit("varnok://panel-file", {
      taskId: state.taskId,
      projectId: TWO_REPOS.id,
      start: false,
      fields: { title: "Fix the login", ticket: "", agent: "claude", model: "", body: "Fix the login", repos: ["api"], baseByRepo: { api: "main" }, startsAfter: [] },
    });
    await expect.poll(() => emitted(backend, "varnok://panel-wrote")).toEqual([{}]);
    const board = JSON.parse(await readFile(join(backend.home, ".varnok/projects", TWO_REPOS.id, "board.json"), "utf8"));
    expect(board.tasks).toMatchObject([{ id: state.taskId, title: "Fix the login", column: "backlog", lastActor: "you" }]);
    await expect.poll(() => backend.page.locator(`[data-card="${state.taskId}"].selected`).count()).toBe(1);
    // The panel's size is kept for the next opening.
    await backend.emit("varnok://panel-gone");
    await backend.emit("varnok://panel-sized", { width: 700, height: 420 });
    const settings = () => readFile(join(backend.home, ".varnok/active.json"), "utf8").then(JSON.parse);
    await expect.poll(async () => (await settings()).panelSize).toEqual({ width: 700, height: 420 });
    await press(backend, keys);
    await expect.poll(() => backend.calls.filter((call) => call.cmd === "panel_open").at(-1)?.args).toEqual({ size: { width: 700, height: 420 } });
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("a filing into a board whose cards are an object is refused in the panel with the reason, and the file stays", async () => {
    const keys = shortcuts();
    const file = (home: string) => join(home, ".varnok/projects", TWO_REPOS.id, "board.json");
    const text = JSON.stringify({ version: 2, tasks: { c0000001: { id: "c0000001", title: "Keep me" } } });
    const backend = await open_page("index.html", keys.handlers, async (home) => {
      await write_board(home, TWO_REPOS, [], {});
      await writeFile(file(home), text);
    });
    await backend.ready;
    await backend.page.locator(".board-head").waitFor();
    await expect.poll(() => keys.registered.length, SLOW).toBe(1);
    await press(backend, keys);
    await backend.emit("varnok://panel-ready");
    await expect.poll(() => emitted(backend, "varnok://panel-open").length).toBe(1);
    const [state] = emitted(backend, "varnok://panel-open") as Record<string, any>[];
    await backend.emit("varnok://panel-file", {
      taskId: state.taskId,
      projectId: TWO_REPOS.id,
      start: false,
      fields: { title: "Fix the login", ticket: "", agent: "claude", model: "", body: "Fix the login", repos: ["api"], baseByRepo: { api: "main" }, startsAfter: [] },
    });
    await expect
      .poll(() => emitted(backend, "varnok://panel-wrote"))
      .toEqual([{ error: `Could not file the task: ${file(backend.home)}: "tasks" is an object, not a list. The file is not written over until that is mended.` }]);
    expect(await readFile(file(backend.home), "utf8")).toBe(text);
    await backend.close();
  });

  test("with no project open the panel gets the notice, and Open the board brings the main window back", async () => {
    const keys = shortcuts();
    const backend = await open_main({}, keys, false);
    await expect.poll(() => keys.registered.length, SLOW).toBe(1);
    await press(backend, keys);
    await backend.emit("varnok://panel-ready");
    await expect.poll(() => emitted(backend, "varnok://panel-open")).toEqual([{ mode: "notice" }]);
    await backend.emit("varnok://panel-board");
    await expect
      .poll(() => backend.calls.map((call) => call.cmd).filter((cmd) => ["panel_open", "window_show", "panel_close"].includes(cmd)))
      .toEqual(["panel_open", "window_show", "panel_close"]);
    await backend.close();
  });
});
