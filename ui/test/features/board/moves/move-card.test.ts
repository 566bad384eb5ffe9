import { describe, expect, it } from "vitest";
import { move_card, INTERRUPTED_TURN_MESSAGE, type Place } from "../../../../src/features/board/moves/move-card";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { board_on_disk, card_on_disk, enter, give_session, set_project, started_fields, use_board_world } from "../support/board-world";

const w = use_board_world();
const ID = "ca000001";

type SessionState = "none" | "starting" | "idle" | "working";

interface MoveCase {
  from: string;
  session: SessionState;
  fields?: Partial<Task>;
  target: string;
  place?: Place;
  /** Where the card ends, once the start queue has had its pass. */
  column: string;
  stopped: boolean;
  /** kept: the live session stays; ended: it was killed; started: the queue started an agent; none: no session before or after. */
  after: "kept" | "ended" | "started" | "none";
  /** Nothing at all happened: no write, no queue pass. */
  quiet?: boolean;
  queued?: string[];
  has?: Partial<Task>;
  lacks?: (keyof Task & string)[];
}

const MARKS: Partial<Task> = { mergeBlocked: "m", doneBlocked: "d", asked: "rebase", resumed: true, doneRefused: "r", reviewedCommitByRepo: { api: "c".repeat(40) } };
const ANY_TIME = expect.stringMatching(/^\d{4}-\d\d-\d\dT/);

const CASES: [string, MoveCase][] = [
  ["Backlog to Development without a session waits in Ready and the queue starts it",
    { from: "backlog", session: "none", target: "development", column: "development", stopped: false, after: "started", has: { lastActor: "you" } }],
  ["a stopped Ready card asked into Development loses the mark and starts",
    { from: "ready", session: "none", fields: { stopped: true }, target: "development", column: "development", stopped: false, after: "started" }],
  ["a stopped Ready card moved to Ready changes nothing",
    { from: "ready", session: "none", fields: { stopped: true }, target: "ready", column: "ready", stopped: true, after: "none", quiet: true }],
  ["Development to Review keeps the session",
    { from: "development", session: "idle", target: "review", column: "review", stopped: false, after: "kept", has: { reachedReviewBy: "human", reviewSince: ANY_TIME } }],
  ["Review to Approved while the agent works is dropped",
    { from: "review", session: "working", target: "approved", column: "review", stopped: false, after: "kept", quiet: true }],
  ["Review to Development while the agent works keeps the session",
    { from: "review", session: "working", target: "development", column: "development", stopped: false, after: "kept" }],
  ["Development to Backlog before the first hook line ends the session and queues the interrupted turn",
    { from: "development", session: "starting", fields: { queued: ["earlier"] }, target: "backlog", column: "backlog", stopped: true, after: "ended", queued: ["earlier", INTERRUPTED_TURN_MESSAGE] }],
  ["Development to Ready with an idle agent ends the session and stops the card",
    { from: "development", session: "idle", target: "ready", column: "ready", stopped: true, after: "ended", lacks: ["queued"] }],
  ["Review to Backlog ends the session and stops the card",
    { from: "review", session: "idle", target: "backlog", column: "backlog", stopped: true, after: "ended" }],
  ["Development to Development without a session goes to Ready, stopped",
    { from: "development", session: "none", target: "development", column: "ready", stopped: true, after: "none" }],
  ["the same move of a card that carried stopped arrives without it and starts",
    { from: "development", session: "none", fields: { stopped: true }, target: "development", column: "development", stopped: false, after: "started" }],
  ["a reorder within Development without a session also goes to Ready, stopped",
    { from: "development", session: "none", target: "development", place: null, column: "ready", stopped: true, after: "none" }],
  ["a reorder within Development with a session stays",
    { from: "development", session: "idle", target: "development", place: null, column: "development", stopped: false, after: "kept" }],
  ["Approved to Development without a session starts it from Ready",
    { from: "approved", session: "none", target: "development", column: "development", stopped: false, after: "started" }],
  ["Development to Approved ends the session, and the merge queue lands the branch and moves the card on to Done",
    { from: "development", session: "idle", target: "approved", column: "done", stopped: false, after: "ended", has: { mergeStateByRepo: { api: "merged" } } }],
  ["Review to a custom column ends the session and stamps the arrival",
    { from: "review", session: "idle", target: "qa", column: "qa", stopped: false, after: "ended", has: { columnSince: ANY_TIME } }],
  ["Development to Done while the agent works is dropped",
    { from: "development", session: "working", target: "done", column: "development", stopped: false, after: "kept", quiet: true }],
  ["Development to Backlog while the agent works is dropped",
    { from: "development", session: "working", target: "backlog", column: "development", stopped: false, after: "kept", quiet: true }],
  ["a card moved to its own column without a place changes nothing",
    { from: "development", session: "idle", target: "development", column: "development", stopped: false, after: "kept", quiet: true }],
  ["Approved to Backlog clears the merge and Done blocks, the reviewed commits, the ask, resumed and the refusal, and does not stop it",
    { from: "approved", session: "none", fields: MARKS, target: "backlog", column: "backlog", stopped: false, after: "none", lacks: ["mergeBlocked", "doneBlocked", "reviewedCommitByRepo", "asked", "resumed", "doneRefused"] }],
  ["Development to Review keeps the merge block of a card that did not come from Approved",
    { from: "development", session: "idle", fields: { mergeBlocked: "m", doneRefused: "r", asked: "rebase" }, target: "review", column: "review", stopped: false, after: "kept", has: { mergeBlocked: "m" }, lacks: ["doneRefused", "asked"] }],
];

const LIVE: Record<SessionState, { sub?: "idle" | "working" } | undefined> = {
  none: undefined,
  starting: {},
  idle: { sub: "idle" },
  working: { sub: "working" },
};

describe("move_card", () => {
  it.each(CASES)("%s", async (_name, c) => {
    await set_project(w, { ...w.project, columns: [{ id: "qa", name: "QA", after: "review" }] });
    const started = c.from === "backlog" || c.from === "ready" ? {} : await started_fields(w, ID);
    const before = card(ID, { column: c.from, ...started, ...c.fields });
    await enter(w, [before]);
    const live = LIVE[c.session];
    if (live) give_session(w, ID, live);
    const calls_before = w.f.bridge.calls.length;

    await move_card(w.b, ID, c.target, "you", c.place);

    expect(w.chrome.errors).toEqual([]);
    if (c.quiet) {
      expect(w.f.bridge.calls.slice(calls_before)).toEqual([]);
      return;
    }
    const after = (await card_on_disk(w, ID))!;
    expect(after.column).toBe(c.column);
    expect(Boolean(after.stopped)).toBe(c.stopped);
    const live_now = w.b.live.record(w.project.id, ID);
    const started_agent = w.host.starts.some((start) => start.task === ID);
    expect({ started_agent, killed: w.host.killed.includes(ID) && Boolean(live), session: Boolean(live_now.session) }).toEqual({
      kept: { started_agent: false, killed: false, session: true },
      ended: { started_agent: false, killed: true, session: false },
      started: { started_agent: true, killed: false, session: true },
      none: { started_agent: false, killed: false, session: false },
    }[c.after]);
    if (c.queued) expect(after.queued).toEqual(c.queued);
    expect(after).toMatchObject(c.has ?? {});
    for (const key of c.lacks ?? []) expect(after).not.toHaveProperty(key);
  });

  it("puts the card before the named card of its column, and a reorder that changes nothing writes nothing", async () => {
    const cards = ["ca000001", "ca000002", "ca000003"].map((id) => card(id, { column: "ready", stopped: true }));
    await enter(w, cards);
    await move_card(w.b, "ca000003", "ready", "you", "ca000001");
    expect((await card_on_disk(w, "ca000003"))!.lastActor).toBe("you");
    const order = async () => (await board_on_disk(w)).tasks.map((one) => one.id);
    expect(await order()).toEqual(["ca000003", "ca000001", "ca000002"]);

    const writes = () => w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|replace_text_file").length;
    const before = writes();
    await move_card(w.b, "ca000001", "ready", "you", "ca000002");
    expect(writes()).toBe(before);
    expect(await order()).toEqual(["ca000003", "ca000001", "ca000002"]);
  });

  it.each([
    ["Ready to Backlog before a card", "ready", undefined, "backlog", "ca000003", ["ca000002", ID, "ca000003"]],
    ["Development to Review at the end", "development", { sub: "idle" as const }, "review", null, ["ca000002", "ca000003", ID]],
    ["Review to a custom column before its last card", "review", { sub: "idle" as const }, "qa", "ca000003", ["ca000002", ID, "ca000003"]],
  ])("%s writes the board once, the card already at its place", async (_name, from, live, target, place, order) => {
    await set_project(w, { ...w.project, columns: [{ id: "qa", name: "QA", after: "review" }] });
    const started = from === "ready" ? {} : await started_fields(w, ID);
    await enter(w, [card(ID, { column: from, ...started }), card("ca000002", { column: target }), card("ca000003", { column: target })]);
    if (live) give_session(w, ID, live);
    const writes = () => w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|replace_text_file").length;
    const before = writes();

    await move_card(w.b, ID, target, "you", place);

    expect(w.chrome.errors).toEqual([]);
    expect(writes() - before).toBe(1);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual(order);
  });

  it("starts the arrival run of Review when the project names one", async () => {
    await set_project(w, { ...w.project, reviewRuns: "Lint", actions: [{ name: "Lint", kind: "command", command: "true" }] });
    await enter(w, [card(ID, { column: "development", ...(await started_fields(w, ID)) })]);
    give_session(w, ID, { sub: "idle" });
    await move_card(w.b, ID, "review");
    expect(w.calls.arrivals).toEqual([{ card: ID, action: "Lint" }]);
  });

  it("does nothing for a card that is no longer on the board", async () => {
    await enter(w, [card("ca000002")]);
    const calls_before = w.f.bridge.calls.length;
    await move_card(w.b, ID, "ready");
    expect(w.f.bridge.calls.slice(calls_before)).toEqual([]);
    expect(w.chrome.errors).toEqual([]);
  });
});
