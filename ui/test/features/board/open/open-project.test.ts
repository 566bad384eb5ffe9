import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { file_card, type TaskFields } from "../../../../src/features/board/filing/file-card";
import { open_question } from "../../../../src/features/board/live/needs";
import { open_project } from "../../../../src/features/board/open/open-project";
import type { Task } from "../../../../src/store/board-types";
import { git } from "../../../git-backend";
import { card } from "../card-fixture";
import {
  append_log,
  board_on_disk,
  card_on_disk,
  save_board,
  settled,
  started_fields,
  use_board_world,
  worktree_of,
  type BoardWorld,
} from "../support/board-world";

const w = use_board_world();
const AT = 1_900_000_000;

/** Keeps, at each agent start, the ids of the cards then on the board file. */
function boards_at_starts(w: BoardWorld): string[][] {
  const seen: string[][] = [];
  const start_agent = w.f.bridge.commands.start_agent;
  w.f.bridge.commands.start_agent = async (args) => {
    const file = path.join(w.f.root, "projects", w.project.id, "board.json");
    seen.push(JSON.parse(fs.readFileSync(file, "utf8")).tasks.map((one: Task) => one.id));
    return start_agent(args);
  };
  return seen;
}

function fields(title: string): TaskFields {
  return { title, body: "", repos: ["api"], baseByRepo: { api: "main" }, agent: "claude" };
}

async function open(): Promise<void> {
  await open_project(w.b, w.project);
  await settled(w);
}

describe("open_project", () => {
  it("ends sessions no card should have, settles finished cards, catches up the logs, then brings agents back", async () => {
    const back = { claudeSessionId: "s-5", lastActor: "assistant" as const, lastActedAt: "2026-01-03T00:00:00.000Z" };
    await save_board(w, [
      card("0a000001", { column: "backlog" }),
      card("0a000002", { column: "done", started: true, doneBlocked: "d" }),
      card("0a000003", { column: "approved", started: true, mergeStateByRepo: { api: "merged" }, mergeBlocked: "m" }),
      card("0a000004", { column: "backlog", title: "Stray" }),
      card("0a000005", { column: "review", ...(await started_fields(w, "0a000005")), ...back }),
      card("0a000006", { column: "development", ...(await started_fields(w, "0a000006")), ...back }),
    ]);
    expect(git(w.project.repos[0].path, ["worktree", "add", "-q", "-b", "stray", worktree_of(w, "0a000004"), "main"]).code).toBe(0);
    await append_log(w, "0a000006", [{ at: AT, varnok: { type: "create", id: "0a000007", title: "Filed while closed", body: "", repos: ["api"] } }]);
    w.host.sessions = new Set(["varnok-0a000001"]);
    const seen = boards_at_starts(w);

    await open();

    expect(w.chrome.toasts).toEqual([{ action: "Launch", reply: "Stopped 1 session no card owned." }]);
    expect(w.host.killed).toEqual(["0a000001"]);
    expect(w.chrome.errors).toEqual([{ text: "1 card the board says never ran still has a worktree: “Stray”. Delete or reset the card to clear it." }]);
    const board = await board_on_disk(w);
    const by_id = (id: string) => board.tasks.find((one) => one.id === id)!;
    for (const settled_card of ["0a000002", "0a000003"]) {
      expect(by_id(settled_card).column).toBe("done");
      for (const key of ["started", "doneBlocked", "mergeBlocked"]) expect(by_id(settled_card)).not.toHaveProperty(key);
    }
    expect(by_id("0a000007")).toMatchObject({ column: "backlog", lastActor: "agent" });
    expect(by_id("0a000006").consumedEvents).toBe(1);
    expect(w.host.starts.map((start) => [start.task, start.resume])).toEqual([
      ["0a000006", "s-5"],
      ["0a000005", "s-5"],
    ]);
    expect(seen[0]).toContain("0a000007");
    expect(by_id("0a000005")).toMatchObject({ lastActor: "assistant", lastActedAt: "2026-01-03T00:00:00.000Z" });
    expect(board).not.toHaveProperty("selected");
    expect(w.b.snapshot().opened).toBe(true);
    expect(JSON.parse(await fsp.readFile(path.join(w.f.root, "active.json"), "utf8")).activeProjectId).toBe(w.project.id);
  });

  it("skips a caught-up line whose time can be no date, says so once and applies the complete after it", async () => {
    await save_board(w, [card("0e000001", { column: "development", ...(await started_fields(w, "0e000001")) })]);
    const filed = { type: "create", id: "0e000002", title: "Never filed", body: "", repos: ["api"] };
    await append_log(w, "0e000001", [{ at: 1e300, varnok: filed }, { at: AT, varnok: { type: "complete" } }]);

    await open();

    const after = await card_on_disk(w, "0e000001");
    expect(after).toMatchObject({ column: "review", consumedEvents: 2 });
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual(["0e000001"]);
    expect(w.chrome.lines("0e000001")).toEqual(["Skipped a line of this card's log: its time 1e+300 is not a date."]);
  });

  it("says so when it cannot read the machine, and neither reads logs live nor brings agents back", async () => {
    await save_board(w, [card("0b000001", { column: "development", started: true, claudeSessionId: "s-1" })]);
    w.f.bridge.fail = (cmd) => (cmd === "list_sessions" ? "the session host is not answering" : undefined);

    await open();

    expect(w.chrome.errors).toEqual([
      {
        text: "Opening Shop did not finish: the session host is not answering. Nothing on the board was checked against the session host, so a card in Development or Review says nothing about its session. Relaunch Varnok to read the machine again.",
      },
    ]);
    expect(w.b.snapshot().opened).toBe(false);
    expect(w.host.starts).toEqual([]);
  });

  it("applies a change made while the board is still being read to the stored board, and keeps its selection", async () => {
    await save_board(w, [card("0c000001", { column: "backlog" }), card("0c000002", { column: "review" })]);
    const opening = open();
    // The window shows an empty board until the file is read; a card filed now must not replace the stored ones.
    await file_card(w.b, "0c000003", fields("Filed while opening"), false, undefined, w.project.id);
    await opening;

    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual(["0c000001", "0c000002", "0c000003"]);
    expect(w.b.snapshot().board.tasks.map((one) => one.id)).toEqual(["0c000001", "0c000002", "0c000003"]);
    expect(w.b.snapshot().selected).toBe("0c000003");
  });

  it("refuses a change waiting for a board that could not be read, rather than saving over it", async () => {
    await save_board(w, [card("0d000001", { column: "backlog" })]);
    const board_file = path.join(w.f.root, "projects", w.project.id, "board.json");
    await fsp.writeFile(board_file, "{ torn");
    const opening = open();
    await expect(file_card(w.b, "0d000002", fields("Filed while opening"), false, undefined, w.project.id)).rejects.toThrow();
    await opening;

    expect(await fsp.readFile(board_file, "utf8")).toBe("{ torn");
  });
});

describe("agents found asking at open", () => {
  // The session host told its quiet to the windows open then; a window opening the project later asks for it.
  const CASES: [string, string | undefined, string | undefined][] = [
    ["a known question", "sign-in", "sign-in"],
    ["a question no one named", "", "question"],
    ["a session that is not quiet", undefined, undefined],
  ];

  it.each(CASES)("%s", async (_name, quiet, question) => {
    await save_board(w, [card("0f000001", { column: "development", agent: "codex", ...(await started_fields(w, "0f000001")) })]);
    w.host.sessions = new Set(["varnok-0f000001"]);
    if (quiet !== undefined) w.host.quiet.set("varnok-0f000001", quiet);

    await open();

    expect(open_question(w.b.live.record(w.project.id, "0f000001"))).toBe(question);
  });
});

describe("the card logs at open", () => {
  const filed = (id: string) => ({ type: "create", id, title: `Filed as ${id}`, body: "", repos: ["api"] });

  /** The commands an opening asked of the events folder and the logs in it, with the file they named. */
  const log_questions = (from: number) =>
    w.f.bridge.calls
      .slice(from)
      .filter((call) => /events/.test(JSON.stringify(call.args)))
      .map((call) => `${call.cmd} ${path.basename(String(call.args.path ?? (call.args.paths as string[]).at(-1)))}`);

  it.each([3, 30])("lists the logs of a board of %i cards in one call, and asks after no card's log that is not there", async (count) => {
    const cards = Array.from({ length: count }, (_, i) => card(`0c${i.toString(16).padStart(6, "0")}`, { column: "backlog" }));
    await save_board(w, cards);
    await append_log(w, cards[1].id, [{ at: AT, varnok: filed("0c100001") }]);
    const from = w.f.bridge.calls.length;
    await open();
    const asked = log_questions(from);
    expect(asked.filter((question) => question === "plugin:fs|read_dir events")).toHaveLength(1);
    expect(asked.filter((question) => cards.some((one, i) => i !== 1 && question.includes(one.id)))).toEqual([]);
    expect((await card_on_disk(w, cards[1].id))?.consumedEvents).toBe(1);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toContain("0c100001");
  });

  it("opened again, reads no log that did not grow, and reads the one that did", async () => {
    const cards = [card("0d000001", { column: "backlog" }), card("0d000002", { column: "backlog" })];
    await save_board(w, cards);
    for (const [i, one] of cards.entries()) await append_log(w, one.id, [{ at: AT, varnok: filed(`0d10000${i}`) }]);
    await open();
    await append_log(w, "0d000002", [{ at: AT, varnok: filed("0d100009") }]);
    const from = w.f.bridge.calls.length;
    await open();
    const opened = w.f.bridge.calls.slice(from).filter((call) => call.cmd === "plugin:fs|open").map((call) => path.basename(String(call.args.path)));
    expect(new Set(opened)).toEqual(new Set(["0d000002.jsonl"]));
    expect((await card_on_disk(w, "0d000002"))?.consumedEvents).toBe(2);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toContain("0d100009");
  });
});

describe("bringing agents back at open", () => {
  const CASES: [string, number, string | undefined, string[], string[]][] = [
    ["stops at the cap without a word", 1, undefined, ["0c000001"], []],
    ["counts the failures and names the last", 3, "no agent slot is free", [],
      ["2 agents could not be brought back: no agent slot is free. The cards are where you left them, and Resume in the terminal pane tries again."]],
  ];

  it.each(CASES)("%s", async (_name, cap, failure, started, errors) => {
    w.b.set_cap(cap);
    w.host.start_failure = failure;
    const fields = async (id: string): Promise<Partial<Task>> => ({ column: "development", claudeSessionId: `s-${id}`, ...(await started_fields(w, id)) });
    await save_board(w, [card("0c000001", await fields("0c000001")), card("0c000002", await fields("0c000002"))]);

    await open();

    expect(w.host.starts.map((start) => start.task)).toEqual(started);
    expect(w.chrome.errors.map((line) => line.text)).toEqual(errors);
    expect(await card_on_disk(w, "0c000002")).toMatchObject({ column: "development" });
    expect(await card_on_disk(w, "0c000002")).not.toHaveProperty("stopped");
  });

  it("never runs more agents than the cap when a caught-up line files a card to start at once", async () => {
    w.b.set_cap(1);
    await save_board(w, [card("0d000001", { column: "development", claudeSessionId: "s-1", ...(await started_fields(w, "0d000001")) })]);
    await append_log(w, "0d000001", [{ at: AT, varnok: { type: "create", id: "0d000002", title: "Now", body: "", repos: ["api"], start: true } }]);

    await open();
    await w.b.run_start_queue();

    // The filed card took the slot while the log was caught up, before any agent was brought back.
    expect(w.host.starts.map((start) => start.task)).toEqual(["0d000002"]);
    expect(w.b.live.snapshot().running).toBe(1);
    expect(await card_on_disk(w, "0d000001")).toMatchObject({ column: "development", started: true });
  });
});
