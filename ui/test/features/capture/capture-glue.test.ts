import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PanelSize } from "../../../src/backend/desktop";
import { emit_panel_event, on_panel_event, type PanelEvents } from "../../../src/backend/panel-events";
import { CaptureGlue } from "../../../src/features/capture";
import { save_project, type Project } from "../../../src/store/projects";
import { card } from "../board/card-fixture";
import { board_on_disk, enter, PROJECT, repo_in, save_board, use_board_world } from "../board/support/board-world";

const OTHER = "bbbb0002";

/** What the panel's form sends for a card on "api". */
const fields = (title: string) => ({ title, ticket: "", agent: "codex", model: "", body: title, repos: ["api"], baseByRepo: { api: "main" }, startsAfter: [] });

describe("the capture glue", () => {
  const w = use_board_world();
  let glue: CaptureGlue;
  let heard: { event: string; payload: unknown }[];
  let saved: PanelSize[];
  let other: Project;

  beforeEach(async () => {
    other = { id: OTHER, name: "Blog", repos: [await repo_in(w.f, "api")] };
    await save_project(w.f.store.root, other);
    w.b.set_projects([w.project, other]);
    w.f.bridge.commands.panel_open = () => null;
    w.f.bridge.commands.panel_close = () => null;
    w.f.bridge.commands.window_show = () => null;
    saved = [];
    glue = new CaptureGlue({
      board: w.b,
      report_error: (text, card) => w.chrome.report_error(text, card),
      preferred_agent: () => "claude",
      branches: () => ({ api: ["main", "release"] }),
      saved_size: () => saved.at(-1) ?? null,
      remember_size: async (size) => {
        saved.push(size);
        await w.f.store.settings.set_panel_size(size);
      },
      codex_models: async () => ["gpt-first"],
    });
    glue.listen();
    heard = [];
    for (const event of ["varnok://panel-open", "varnok://panel-again", "varnok://panel-wrote"] as const) {
      on_panel_event(event, (payload) => heard.push({ event, payload }));
    }
  });

  /** Sends a panel event and waits for the main window's next answer to the panel. */
  async function answered<E extends keyof PanelEvents>(event: E, payload: PanelEvents[E]): Promise<void> {
    const before = heard.length;
    await emit_panel_event(event, payload);
    await vi.waitFor(() => expect(heard.length).toBeGreaterThan(before), { timeout: 10_000 });
  }

  /** Sends a panel event the main window answers to nobody, and lets it be handled. */
  async function told<E extends keyof PanelEvents>(event: E, payload: PanelEvents[E]): Promise<void> {
    await emit_panel_event(event, payload);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }

  const answers = () => heard.filter((one) => one.event === "varnok://panel-wrote").map((one) => one.payload);

  it("answers the panel's ready with the open project's form, and a chosen project with that one's", async () => {
    await enter(w, []);
    await answered("varnok://panel-ready", null);
    await answered("varnok://panel-project", OTHER);
    const states = heard.filter((one) => one.event === "varnok://panel-open").map((one) => one.payload as Record<string, unknown>);
    expect(states.map((state) => [state.mode, state.projectId, state.branchesByRepo])).toEqual([
      ["panel", PROJECT, { api: ["main", "release"] }],
      ["panel", OTHER, {}],
    ]);
    expect(states[0].taskId).toMatch(/^[0-9a-f]{8}$/);
    expect(states[1].taskId).not.toBe(states[0].taskId);
  });

  it("opens the panel on a press, and a press while it is up only refocuses it", async () => {
    await enter(w, []);
    glue.press();
    await vi.waitFor(() => expect(w.f.bridge.calls.filter((call) => call.cmd === "panel_open")).toHaveLength(1));
    await answered("varnok://panel-ready", null);
    glue.press();
    await vi.waitFor(() => expect(heard.map((one) => one.event)).toContain("varnok://panel-again"));
    expect(heard.filter((one) => one.event === "varnok://panel-open")).toHaveLength(1);
    // The models Codex lists ride along once the first press has asked for them.
    expect(glue.opening()).toMatchObject({ codexModels: ["gpt-first"] });
  });

  it("opens the notice when no project is open, and Open the board shows the main window before closing the panel", async () => {
    glue.press();
    await answered("varnok://panel-ready", null);
    expect(heard[0]).toEqual({ event: "varnok://panel-open", payload: { mode: "notice" } });
    await told("varnok://panel-board", null);
    const order = () => w.f.bridge.calls.map((call) => call.cmd).filter((cmd) => cmd === "window_show" || cmd === "panel_close");
    await vi.waitFor(() => expect(order()).toEqual(["window_show", "panel_close"]));
  });

  it("files into the open project and selects the card there", async () => {
    await enter(w, [card("b0000001", { title: "Older" })]);
    await answered("varnok://panel-ready", null);
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: PROJECT, fields: fields("Fix the login"), start: false });
    expect(answers()).toEqual([{}]);
    const board = await board_on_disk(w);
    expect(board.tasks.map((one) => [one.id, one.title, one.column, one.agent])).toEqual([
      ["b0000001", "Older", "backlog", undefined],
      ["1a2b3c4d", "Fix the login", "backlog", "codex"],
    ]);
    expect(w.b.snapshot().selected).toBe("1a2b3c4d");
  });

  it("files into a project that is not open in one step with a save of that board still queued", async () => {
    await enter(w, []);
    await save_board(w, [], {}, OTHER);
    // A card just started there: its save is queued, not yet written.
    const queued = w.f.store.boards.save_board(OTHER, { version: 2, tasks: [card("c0000001", { column: "development" })] });
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: OTHER, fields: fields("Write the post"), start: false });
    await queued;
    expect(answers()).toEqual([{}]);
    expect((await board_on_disk(w, OTHER)).tasks.map((one) => [one.id, one.column])).toEqual([
      ["c0000001", "development"],
      ["1a2b3c4d", "backlog"],
    ]);
    expect(w.b.snapshot().selected).toBeUndefined();
  });

  it.each([
    ["a free slot starts it at once", 3, "development"],
    ["with no free slot it waits in Ready", 0, "ready"],
  ])("Start: %s", async (_, cap, column) => {
    await enter(w, []);
    w.b.set_cap(cap);
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: PROJECT, fields: fields("Fix the login"), start: true });
    expect(answers()).toEqual([{}]);
    await w.b.start_queue_idle();
    expect((await board_on_disk(w)).tasks.map((one) => one.column)).toEqual([column]);
  });

  it("refuses a project that is gone and a request the board's rules refuse, filing nothing", async () => {
    await enter(w, []);
    await answered("varnok://panel-ready", null);
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: "dddd0004", fields: fields("Fix it"), start: false });
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: PROJECT, fields: { ...fields("Fix it"), baseByRepo: { api: "-x" } }, start: false });
    expect(answers()).toEqual([
      { error: "That project is gone, so there is nowhere to file this." },
      { error: "Could not file the task: -x is not a branch name git accepts." },
    ]);
    expect((await board_on_disk(w)).tasks).toEqual([]);
    // The panel was up to show both, so no error line repeats them.
    expect(w.chrome.errors).toEqual([]);
  });

  it("tells the panel a save failed, saves that card with no later write, and files it once when it is sent again", async () => {
    await enter(w, [card("0000aaaa")]);
    await answered("varnok://panel-ready", null);
    w.f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "disk full" : undefined);
    const request = { taskId: "1a2b3c4d", projectId: PROJECT, fields: fields("Fix the login"), start: false };
    await answered("varnok://panel-file", request);
    expect(w.b.open_session()!.board.tasks.map((one) => one.id)).toEqual(["0000aaaa"]);
    // The disk has room again: the next change of the board is written without the card the panel heard fail.
    w.f.bridge.fail = () => undefined;
    await w.b.patch_card_in(PROJECT, "0000aaaa", { title: "Renamed" });
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual(["0000aaaa"]);
    await answered("varnok://panel-file", request);
    expect(answers()).toEqual([{ error: "Could not file the task: disk full" }, {}]);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual(["0000aaaa", "1a2b3c4d"]);
    expect(w.b.open_session()!.board.tasks.map((one) => one.id)).toEqual(["0000aaaa", "1a2b3c4d"]);
  });

  it("shows a failed filing in an error line when the panel was dismissed before the answer", async () => {
    await enter(w, []);
    await answered("varnok://panel-ready", null);
    await told("varnok://panel-gone", null);
    w.f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "disk full" : undefined);
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: PROJECT, fields: fields("Fix the login"), start: false });
    expect(w.chrome.lines()).toEqual(["Could not file the task: disk full"]);
  });

  it("reports a failed start on the filed card, after the panel was answered", async () => {
    await enter(w, []);
    w.b.run_start_queue = () => Promise.reject(new Error("the queue broke"));
    await answered("varnok://panel-file", { taskId: "1a2b3c4d", projectId: PROJECT, fields: fields("Fix the login"), start: true });
    expect(answers()).toEqual([{}]);
    await vi.waitFor(() => expect(w.chrome.lines("1a2b3c4d")).toEqual(["Could not start the task: the queue broke"]));
  });

  it("remembers the size the person gave the panel, ignoring sizes that are none", async () => {
    await told("varnok://panel-sized", { width: 0, height: 300 });
    await told("varnok://panel-sized", { width: 640, height: 300 });
    expect(saved).toEqual([{ width: 640, height: 300 }]);
    await vi.waitFor(async () => expect(await w.f.store.settings.get_panel_size()).toEqual({ width: 640, height: 300 }));
    w.f.bridge.fail = (cmd) => (cmd === "plugin:fs|replace_text_file" ? "read-only" : undefined);
    await told("varnok://panel-sized", { width: 700, height: 300 });
    await vi.waitFor(() => expect(w.chrome.lines()).toEqual(["Could not remember the capture panel's size: read-only"]));
  });
});
