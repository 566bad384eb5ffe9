import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { AssistantController } from "../../../src/features/assistant/assistant-controller";
import { ask_assistant } from "../../../src/features/assistant/ask-assistant";
import { follow_assistant_log } from "../../../src/features/assistant/assistant-log";
import { assistant_extensions } from "../../../src/features/assistant/board-hand-over";
import type { ProjectSession } from "../../../src/features/board";
import type { Task } from "../../../src/store/board-types";
import { save_project } from "../../../src/store/projects";
import { enter, set_project, settled, use_board_world, type BoardWorld } from "../board/support/board-world";
import { RecordingChrome } from "../board/support/recording-chrome";

class Chrome extends RecordingChrome {
  clear_proposal_errors(): void {
    this.errors = this.errors.filter((line) => !line.text.startsWith("Could not apply the assistant's proposal:"));
  }
}

function card(id: string, fields: Partial<Task> = {}): Task {
  return { id, title: `Card ${id}`, body: "", column: "backlog", createdAt: "2026-01-01T00:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, ...fields };
}

const log_path = (w: BoardWorld) => path.join(w.f.root, "projects", w.project.id, "events", "assistant.jsonl");

async function append(w: BoardWorld, events: object[]): Promise<void> {
  await fsp.mkdir(path.dirname(log_path(w)), { recursive: true });
  await fsp.appendFile(log_path(w), events.map((varnok) => JSON.stringify({ at: 1767225600, varnok }) + "\n").join(""));
  w.f.bridge.changed(log_path(w));
}

async function log_events(w: BoardWorld): Promise<Record<string, unknown>[]> {
  const text = await fsp.readFile(log_path(w), "utf8");
  return text
    .split("\n")
    .filter((line) => line !== "")
    .map((line) => JSON.parse(line).varnok);
}

const propose = (id: string, tool: string, args: object) => ({ type: "propose", id, tool, args });

describe("the assistant log", () => {
  const w = use_board_world();
  let chrome: Chrome;
  let a: AssistantController;
  let session: ProjectSession;
  let resets: string[];
  let problem: string | undefined;

  const open = async (cards: Task[], auto = false, consumed_before = 0) => {
    session = await enter(w, cards, { assistant: { auto, consumedEvents: consumed_before } });
    await follow_assistant_log(a, session);
  };
  const consumed = (count: number) =>
    vi.waitFor(() => expect(session.board.assistant?.consumedEvents).toBe(count), { timeout: 10_000 }).then(() => settled(w));

  beforeEach(() => {
    chrome = new Chrome();
    resets = [];
    problem = "claude was not found. Varnok searched: /usr/bin";
    a = new AssistantController(w.b, chrome, { root: w.f.store.root, agent_problem: async () => problem, default_agent: () => "claude" }, {
      reset_card: async (c) => void resets.push(c.id),
      reset_consequence: () => "",
      check_repo_path: async () => ({ ok: false, problem: "Not a git repository." }),
      save_project: async (project) => {
        await save_project(w.f.store.root, project);
        w.b.replace_project(project);
      },
    });
    w.b.extensions = { ...w.b.extensions, ...assistant_extensions(a) };
    w.b.set_cap(0);
  });

  it("files a card and then shows it, in one batch", async () => {
    await open([]);
    await append(w, [
      { type: "create", id: "0000aaaa", title: "From the assistant", body: "b" },
      { type: "show", id: "0000aaaa" },
    ]);
    await consumed(2);
    expect(session.board.tasks.map((c) => [c.id, c.lastActor])).toEqual([["0000aaaa", "assistant"]]);
    expect(w.b.snapshot().selected).toBe("0000aaaa");
  });

  it("applies the move the person asked for by itself and logs it as applied", async () => {
    await open([card("c1")]);
    a.conversation()!.exempt = "move";
    await append(w, [propose("p0000001", "move_task", { tasks: ["c1"], column: "ready" })]);
    await consumed(1);
    await vi.waitFor(async () => expect((await log_events(w)).at(-1)).toEqual({ type: "answer", proposal: "p0000001", ok: true, by: "applied" }));
    expect(a.snapshot().applied).toMatchObject([{ id: "p0000001", auto: false, what: "Move Card c1 to Ready." }]);
    expect(session.board.tasks[0].column).toBe("ready");
    expect(a.snapshot().open).toEqual([]);
  });

  it("asks for a move that was not the turn's first call, and for what auto mode never covers", async () => {
    await open([card("c1"), card("c2")], true);
    const conversation = a.conversation()!;
    conversation.turnRan = true;
    await append(w, [
      propose("p0000001", "reorder_task", { id: "c2", position: 1 }),
      propose("p0000002", "delete_task", { id: "c1" }),
      propose("p0000003", "set_action", { action: { kind: "command", name: "Deploy", command: "deploy" } }),
      propose("p0000004", "move_task", { tasks: ["c1"], column: "done" }),
    ]);
    await consumed(4);
    await vi.waitFor(() => expect(a.snapshot().applied.map((p) => [p.id, p.auto])).toEqual([["p0000001", true]]));
    expect(a.snapshot().open.map((p) => p.id)).toEqual(["p0000002", "p0000003", "p0000004"]);
    await vi.waitFor(() => expect(session.board.tasks.map((c) => c.id)).toEqual(["c2", "c1"]));
  });

  it("puts a remote Yes to a delete back to the person and applies a remote Yes to a reorder", async () => {
    await open([card("c1"), card("c2")]);
    await append(w, [propose("p0000001", "delete_task", { id: "c1" }), propose("p0000002", "reorder_task", { id: "c2", position: 1 })]);
    await consumed(2);
    await append(w, [
      { type: "answer", proposal: "p0000001", ok: true, by: "remote" },
      { type: "answer", proposal: "p0000002", ok: true, by: "remote" },
    ]);
    await consumed(4);
    expect(session.board.tasks.map((c) => c.id)).toEqual(["c2", "c1"]);
    expect(a.snapshot().open.map((p) => p.id)).toEqual(["p0000001"]);
    expect([...a.snapshot().confirmed_outside]).toEqual(["p0000001"]);

    await a.answer_proposal(a.snapshot().open[0], true);
    expect(session.board.tasks.map((c) => c.id)).toEqual(["c2"]);
    expect((await log_events(w)).at(-1)).toEqual({ type: "answer", proposal: "p0000001", ok: true });
  });

  it("keeps a remote Yes open for the person when the move leaves the board, and applies one that does not", async () => {
    await set_project(w, {
      ...w.project,
      actions: [{ name: "Lint", kind: "command", command: "make lint" }],
      columns: [{ id: "qa", name: "QA", after: "review", runs: "Lint" }],
    });
    await open([card("c1", { column: "review" }), card("c2", { column: "review" }), card("c3", { column: "review" }), card("c4")]);
    const moves: [string, string, string][] = [
      ["p0000001", "c1", "approved"],
      ["p0000002", "c2", "done"],
      ["p0000003", "c3", "qa"],
      ["p0000004", "c4", "ready"],
    ];
    await append(w, moves.flatMap(([id, task, column]) => [propose(id, "move_task", { tasks: [task], column }), { type: "answer", proposal: id, ok: true, by: "remote" }]));
    await consumed(8);

    expect(session.board.tasks.map((c) => c.column)).toEqual(["review", "review", "review", "ready"]);
    expect(a.snapshot().open.map((p) => p.id)).toEqual(["p0000001", "p0000002", "p0000003"]);
    expect([...a.snapshot().confirmed_outside]).toEqual(["p0000001", "p0000002", "p0000003"]);
    expect(w.calls.arrivals).toEqual([]);
  });

  it("refuses a proposal its tool would not have filed, as read and with the reason, and never applies it", async () => {
    const project_file = path.join(w.f.root, "projects", w.project.id, "project.json");
    const project_before = await fsp.readFile(project_file, "utf8");
    // Left open in the log before this window started: refused as the log is followed.
    await append(w, [propose("p0000001", "update_project", { fields: { maxConcurrent: 0 } })]);
    await open([card("c1")], true, 1);
    a.conversation()!.turnRan = true;
    await append(w, [
      propose("p0000002", "update_task", { id: "c1", fields: { repos: "api" } }),
      { type: "answer", proposal: "p0000002", ok: true, by: "remote" },
      // Half a megabyte: a line over the log's read window would be no event at all.
      propose("p0000003", "update_project", { fields: { name: "n".repeat(1 << 19) } }),
    ]);
    // The four lines, and the three answers the window wrote.
    await consumed(7);

    const refusals = [
      { type: "answer", proposal: "p0000001", ok: false, note: "At least one session, or nothing in Ready would ever start.", by: "refused" },
      { type: "answer", proposal: "p0000002", ok: false, note: 'invalid type: string "api", expected a sequence', by: "refused" },
      { type: "answer", proposal: "p0000003", ok: false, note: "A project's name is at most 255 bytes; this one is 524288.", by: "refused" },
    ];
    await vi.waitFor(async () => expect((await log_events(w)).filter((e) => e.type === "answer" && e.by === "refused")).toEqual(refusals));
    expect(a.snapshot().refused.map((p) => [p.id, p.reason])).toEqual(refusals.map((r) => [r.proposal, r.note]));
    expect(a.snapshot().open).toEqual([]);
    expect(a.snapshot().applied).toEqual([]);
    expect(session.board.tasks[0].repos).toEqual(["api"]);
    expect(await fsp.readFile(project_file, "utf8")).toBe(project_before);
    expect(w.b.cap).toBe(0);
    expect(chrome.lines()).toEqual([]);
  });

  it("sends a remote refusal to the conversation with its note", async () => {
    await open([card("c1")]);
    await append(w, [propose("p0000001", "reorder_task", { id: "c1", position: 1 })]);
    await consumed(1);
    await append(w, [{ type: "answer", proposal: "p0000001", ok: false, by: "remote", note: "Not now." }]);
    await consumed(2);
    await vi.waitFor(() =>
      expect(a.conversation()!.entries.slice(0, 2)).toEqual([
        { kind: "proposal", id: "p0000001" },
        { kind: "user", text: "No — I did not allow reorder_task. Not now." },
      ]),
    );
    expect(a.snapshot().open).toEqual([]);
  });

  it("answers ok false with a note when a confirmed proposal finds nothing to change", async () => {
    await open([card("c1", { column: "ready" })]);
    await append(w, [propose("p0000001", "delete_task", { id: "c1" })]);
    await consumed(1);
    await a.answer_proposal(a.snapshot().open[0], true);
    expect((await log_events(w)).at(-1)).toEqual({ type: "answer", proposal: "p0000001", ok: false, note: "Card c1 is no longer in Backlog, so it was not deleted." });
    expect(chrome.lines()).toEqual(["The assistant's proposal changed nothing: Card c1 is no longer in Backlog, so it was not deleted."]);
    expect(session.board.tasks).toHaveLength(1);
  });

  it("keeps a proposal open with an error line when applying it fails", async () => {
    await open([card("c1", { started: true })]);
    await append(w, [propose("p0000001", "update_task", { id: "c1", fields: { title: "x" } })]);
    await consumed(1);
    await a.answer_proposal(a.snapshot().open[0], true);
    expect(chrome.lines()[0]).toMatch(/^Could not apply the assistant's proposal: Card c1 has already had a session\./);
    expect(a.snapshot().open.map((p) => p.id)).toEqual(["p0000001"]);
    expect((await log_events(w)).filter((e) => e.type === "answer")).toEqual([]);
  });

  it("consumes a failing batch up to the failing line and takes no ask twice", async () => {
    await open([]);
    let fail_next_save = true;
    w.f.bridge.fail = (cmd) => {
      if (cmd !== "plugin:fs|replace_text_file" || !fail_next_save) return undefined;
      fail_next_save = false;
      return "disk full";
    };
    await append(w, [{ type: "ask", id: "a0000001", text: "first?" }, { type: "create", id: "0000bbbb", title: "Filed" }]);
    await consumed(1);
    expect(chrome.lines()).toContain("Could not apply the assistant's log: disk full");
    expect(a.snapshot().behind).toBe(1);
    await append(w, [{ type: "ask", id: "a0000001", text: "first?" }]);
    await vi.waitFor(() => expect(session.board.assistant?.consumedEvents).toBeGreaterThanOrEqual(3), { timeout: 10_000 });
    await settled(w);
    expect(session.board.tasks.map((c) => c.id)).toEqual(["0000bbbb"]);
    expect(a.known_asks).toEqual(new Set(["a0000001"]));
    // The agent cannot start here, so the ask was answered at once with that problem, and only once.
    await vi.waitFor(async () => expect((await log_events(w)).filter((e) => e.type === "said")).toEqual([{ type: "said", ask: "a0000001", text: problem }]));
  });

  it("skips a line whose time can be no date, says so once, and reads it as nothing after a restart", async () => {
    await open([]);
    await fsp.appendFile(log_path(w), JSON.stringify({ at: 1e300, varnok: propose("p0000001", "reorder_task", { id: "c1", position: 1 }) }) + "\n");
    await append(w, [{ type: "create", id: "0000cccc", title: "After it", body: "" }]);
    await consumed(2);
    expect(chrome.lines()).toEqual(["Skipped a line of the assistant's log: its time 1e+300 is not a date."]);
    expect(session.board.tasks.map((c) => c.id)).toEqual(["0000cccc"]);
    expect(a.snapshot().open).toEqual([]);

    await follow_assistant_log(a, session);
    expect(a.snapshot().open).toEqual([]);
  });

  it("answers an ask with the proposals still waiting, and the asker with the answer alone", async () => {
    await open([card("c1")]);
    await append(w, [propose("p0000001", "move_task", { tasks: ["c1"], column: "review" })]);
    await consumed(1);
    // A turn is running, so the ask waits in the open asks.
    a.conversation()!.state = "working";
    const said: string[] = [];
    const run = ask_assistant(a, "Status?", (line) => said.push(line));
    await vi.waitFor(() => expect(a.snapshot().asks).toHaveLength(1), { timeout: 10_000 });
    await a.answer_ask(w.project.id, a.snapshot().asks[0].id, "All quiet.");
    expect(await run).toEqual({ reply: "All quiet." });
    expect(said).toEqual(["asked the project assistant"]);
    expect((await log_events(w)).at(-1)).toMatchObject({ type: "said", text: "All quiet.\n\nWaiting for confirmation: p0000001 (Move Card c1 to Review.)" });
  });

  it("answers the project's open asks and its askers when the project is left", async () => {
    await open([]);
    const run = ask_assistant(a, "Anything?", () => undefined);
    await append(w, [{ type: "ask", id: "a0000009", text: "From a terminal" }]);
    const lost = await w.b.extensions.release_assistant(w.project);
    expect(lost).toBe(false);
    expect(await run).toEqual({ reply: "The project was changed before this was answered." });
    const said = (await log_events(w)).filter((e) => e.type === "said").map((e) => e.text);
    expect(said).toContain("The project was changed before this was answered.");
  });

  it("takes the log's events as the project was left when it is shown again, reading none of the log unless it changed", async () => {
    await open([card("c1")]);
    await append(w, [propose("p0000001", "move_task", { tasks: ["c1"], column: "review" })]);
    await consumed(1);
    const log_calls = (from: number) => w.f.bridge.calls.slice(from).filter((call) => String(call.args.path).endsWith("assistant.jsonl"));

    let before = w.f.bridge.calls.length;
    await open([card("c1")], false, 1);
    expect(log_calls(before)).toEqual([]);
    expect(a.snapshot().open.map((proposal) => proposal.id)).toEqual(["p0000001"]);

    w.b.leave();
    await append(w, [propose("p0000002", "move_task", { tasks: ["c1"], column: "ready" })]);
    await new Promise((resolve) => setTimeout(resolve, 100));
    before = w.f.bridge.calls.length;
    await open([card("c1")], false, 1);
    expect(log_calls(before).length).toBeGreaterThan(0);
    await vi.waitFor(() => expect(a.snapshot().open.map((proposal) => proposal.id)).toEqual(["p0000001", "p0000002"]));
  });
});
