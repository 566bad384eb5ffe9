import { describe, expect, it } from "vitest";
import { catch_up_before_exit, caught_up_card, type CardFacts } from "../../../../src/features/board/events/exit-catch-up";
import type { EventLine } from "../../../../src/store/events/lines";
import type { Task } from "../../../../src/store/board-types";
import { save_project } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { append_log, board_on_disk, card_now, enter, save_board, use_board_world } from "../support/board-world";

const ID = "ce000001";
const AT = 1_900_000_000;
const WHEN = new Date(AT * 1000).toISOString();
const LATER = new Date((AT + 1) * 1000).toISOString();
const COMPLETE = { type: "complete" };
const REPLY = { type: "reply", comment: "d0000001", body: "Renamed." };
const DRAFT = [{ id: "d0000001", status: "sent" as const, replies: [], body: "Rename this." }];

/** The log's lines from `first` on, numbered as the reader numbers them. */
function log(first: number, ...lines: object[]): EventLine[] {
  return lines.map((line, i) => ({ at: AT + i, ...line, n: first + i }) as EventLine);
}
const event = (varnok: object) => ({ varnok });
const hook = (hook_event_name: string) => ({ hook: { hook_event_name, session_id: "s-2" } });

describe("a card's log before the app exits", () => {
  const quiet: CardFacts = { review_runs: false, seen: false };
  const CASES: [string, Partial<Task>, EventLine[], Partial<CardFacts>, Partial<Task>][] = [
    ["a completion moves a Development card to Review, unread", {}, log(0, event(COMPLETE)), {},
      { column: "review", reachedReviewBy: "agent", reviewSeen: false, reviewSince: WHEN, consumedEvents: 1, lastActor: "agent", lastActedAt: WHEN }],
    ["... read, when the person has it open", {}, log(0, event(COMPLETE)), { seen: true }, { column: "review", reviewSeen: true }],
    ["an answer and then a completion both apply", { draft: DRAFT }, log(0, event(REPLY), event(COMPLETE)), {},
      { column: "review", consumedEvents: 2, lastActedAt: LATER, draft: [{ ...DRAFT[0], status: "answered", replies: [{ at: AT, from: "agent", body: "Renamed." }] }] }],
    ["a completion waits for the opening where Review runs an action on arrival", {}, log(0, hook("Stop"), event(COMPLETE)), { review_runs: true },
      { column: "development", consumedEvents: 1, claudeSessionId: "s-2" }],
    ["a completion from Approved waits for the opening, which says why it stays", { column: "approved", consumedEvents: 3 }, log(3, event(COMPLETE)), {},
      { column: "approved", consumedEvents: 3 }],
    ["a completion in Done is read and changes nothing", { column: "done" }, log(0, event(COMPLETE), event({ type: "freed", port: 1, pids: [] })), {},
      { column: "done", consumedEvents: 2 }],
    ["a card to file stops the log before it", { consumedEvents: 0 }, log(0, event({ type: "create", id: "ce000002" }), event(COMPLETE)), {},
      { column: "development", consumedEvents: 0 }],
    ["hook lines are read, their session kept", { agent: "codex" }, log(0, hook("UserPromptSubmit"), hook("Stop")), {},
      { codexSessionId: "s-2", consumedEvents: 2, lastActedAt: LATER }],
    ["lines a live read applied meanwhile are not applied again", { column: "review", consumedEvents: 1, reviewSeen: true }, log(0, event(COMPLETE)), {},
      { column: "review", consumedEvents: 1, reviewSeen: true }],
  ];

  it.each(CASES)("%s", (_name, fields, lines, facts, after) => {
    const before = card(ID, { column: "development", ...fields });
    const total = lines.length === 0 ? 0 : lines[lines.length - 1].n + 1;
    expect(caught_up_card(before, lines, total, { ...quiet, ...facts })).toMatchObject(after);
  });
});

describe("catching up before the app exits", () => {
  const w = use_board_world();
  const OTHER = "bbbb0002";

  it("puts what the agents wrote on the open board and on the other projects' board files", async () => {
    await save_project(w.f.store.root, { id: OTHER, name: "Docs", repos: w.project.repos });
    await save_board(w, [card("ce000002", { column: "development", consumedEvents: 3 })], {}, OTHER);
    await append_log(w, "ce000002", [hook("SessionStart"), hook("UserPromptSubmit"), hook("PostToolUse"), { at: AT, ...event(COMPLETE) }, hook("Stop")], OTHER);
    await enter(w, [card(ID, { column: "development" })]);
    w.b.set_projects([w.project, { id: OTHER, name: "Docs", repos: w.project.repos }]);
    await append_log(w, ID, [{ at: AT, ...event(COMPLETE) }]);

    await catch_up_before_exit(w.b);

    expect((await board_on_disk(w, OTHER)).tasks[0]).toMatchObject({ column: "review", consumedEvents: 5, reviewSince: WHEN });
    expect(card_now(w, ID)).toMatchObject({ column: "review", consumedEvents: 1 });
    expect((await board_on_disk(w)).tasks[0]).toMatchObject({ column: "review", consumedEvents: 1 });
    expect(w.calls.arrivals).toEqual([]);
    expect(w.chrome.needs).toEqual([]);
  });
});
