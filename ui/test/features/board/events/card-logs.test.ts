import { describe, expect, it, vi } from "vitest";
import type { LivePatch } from "../../../../src/features/board/live/live-record";
import type { ReviewComment, Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import {
  append_live,
  append_log,
  board_on_disk,
  card_now,
  consumed,
  enter,
  give_session,
  read_logs_live,
  set_project,
  settled,
  use_board_world,
} from "../support/board-world";

const w = use_board_world();
const ID = "cd000001";
const AT = 1_900_000_000;
const event = (varnok: object) => ({ at: AT, varnok });
const hook = (payload: object, at = AT) => ({ at, hook: payload });
const line = (value: object) => JSON.stringify(value) + "\n";
const DRAFT: ReviewComment[] = [{ id: "d0000001", status: "sent", replies: [], body: "Rename this." }];
const reply = (body: string) => event({ type: "reply", comment: "d0000001", body });
const agent_replies = () => card_now(w, ID)!.draft![0].replies.map((one) => one.body);

describe("a card's log read live", () => {
  it("leaves a half-written last line for the next read and applies it once", async () => {
    await enter(w, [card(ID, { column: "development", draft: DRAFT })]);
    give_session(w, ID, { sub: "idle" });
    await append_log(w, ID, [reply("one"), reply("two")]);
    const third = line(reply("three"));
    await append_live(w, ID, third.slice(0, 20));
    read_logs_live(w);
    await consumed(w, ID, 2);
    expect(agent_replies()).toEqual(["one", "two"]);

    await append_live(w, ID, third.slice(20));
    await consumed(w, ID, 3);
    expect(agent_replies()).toEqual(["one", "two", "three"]);
  });

  it("stops at a line whose operation failed and applies it and the lines after it later, in order", async () => {
    await set_project(w, { ...w.project, ticketBranch: "tickets/{key}" });
    await enter(w, [card(ID, { column: "development" })]);
    give_session(w, ID, { sub: "idle" });
    let git_gone = true;
    w.f.bridge.fail = (cmd) => (cmd === "git_run" && git_gone ? "git is not there" : undefined);
    const create = (id: string, fields: object = {}) => event({ type: "create", id, title: id, body: "", repos: ["api"], ...fields });
    await append_log(w, ID, [create("ce000001", { ticket: "K-1" }), create("ce000002"), event({ type: "complete" })]);

    read_logs_live(w);
    await consumed(w, ID, 0);
    await vi.waitFor(() => expect(w.chrome.lines(ID)).toEqual(["Could not file the task the agent asked for: git is not there"]));
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual([ID]);
    expect(card_now(w, ID)!.column).toBe("development");

    git_gone = false;
    await append_live(w, ID, line(create("ce000003")));
    await consumed(w, ID, 4);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual([ID, "ce000001", "ce000002", "ce000003"]);
    expect(card_now(w, ID)!.column).toBe("review");
  });

  it("lets a stopped follower finish its lines before its replacement reads, so none is applied twice", async () => {
    await enter(w, [card(ID, { column: "development", draft: DRAFT })]);
    give_session(w, ID, { sub: "idle" });
    w.host.turns = [{ card: ID, action: "Fix" }];
    let open_gate!: () => void;
    const gate = new Promise<void>((resolve) => (open_gate = resolve));
    const windows: string[] = [];
    w.b.extensions = {
      ...w.b.extensions,
      open_requested_window: async (_project, _card, request) => {
        windows.push(request.name);
        await gate;
      },
    };
    await append_log(w, ID, [event({ type: "window", name: "server", command: "npm start" }), reply("once")]);
    read_logs_live(w);
    await vi.waitFor(() => expect(windows).toEqual(["server"]));

    w.b.live.set_live(w.project.id, ID, { session: false });
    w.b.live.set_live(w.project.id, ID, { session: true });
    open_gate();
    await consumed(w, ID, 2);
    await append_live(w, ID, line(reply("later")));
    await consumed(w, ID, 3);

    expect(windows).toEqual(["server"]);
    expect(agent_replies()).toEqual(["once", "later"]);
  });
});

describe("a card whose run's window runs, without a session of its agent", () => {
  it("has its log read live: its window's end is handled, and its hook lines only give the session id", async () => {
    const run = { startedAt: AT * 1000, session: "varnok-actions", window: `serve-${ID}`, pane: "4242-7", at: AT };
    await enter(w, [card(ID, { column: "review", ranByAction: { Serve: { api: run } } })]);
    const deaths: string[] = [];
    w.b.extensions = { ...w.b.extensions, record_run_death: async (_project, _card, died) => void deaths.push(died.pane) };
    const died = event({ type: "died", window: `serve-${ID}`, pane: "4242-7", status: "0", signal: "" });
    await append_log(w, ID, [hook({ hook_event_name: "Notification", session_id: "3f1c-s" }), died]);
    read_logs_live(w);
    await consumed(w, ID, 2);

    expect(deaths).toEqual(["4242-7"]);
    expect(card_now(w, ID)!.claudeSessionId).toBe("3f1c-s");
    expect(w.b.live.record(w.project.id, ID).sub).toBeUndefined();
    expect(w.chrome.needs).toEqual([]);
  });
});

describe("hook lines read live", () => {
  const SESSION = "3f1c-s";
  const CASES: [string, Partial<Task>, object[], LivePatch, Partial<Task>, string[]][] = [
    ["a permission prompt makes the agent wait and tells the person",
      {}, [hook({ hook_event_name: "Notification", session_id: SESSION })], { sub: "waiting", since: AT * 1000 }, { claudeSessionId: SESSION }, ["waiting"]],
    ["a StopFailure without an error blocks it as unknown, and the next prompt clears that",
      {}, [hook({ hook_event_name: "StopFailure" }), hook({ hook_event_name: "UserPromptSubmit" }, AT + 1)], { sub: "working", since: (AT + 1) * 1000 }, {}, ["blocked"]],
    ["an edit after Approval moves the card back to Development, session kept",
      { column: "approved" }, [hook({ hook_event_name: "PostToolUse", tool_name: "Edit" })], { sub: "working", session: true }, { column: "development", lastActor: "agent" }, []],
    ["an edit while a rebase is asked leaves the card in Approved",
      { column: "approved", asked: "rebase" }, [hook({ hook_event_name: "PostToolUse", tool_name: "Write" })], { sub: "working" }, { column: "approved" }, []],
  ];

  it.each(CASES)("%s", async (_name, fields, lines, live, after, needs) => {
    await enter(w, [card(ID, { column: "development", ...fields })]);
    give_session(w, ID, { sub: "idle" });
    await append_log(w, ID, lines);
    read_logs_live(w);
    await consumed(w, ID, lines.length);
    await settled(w);

    expect(w.b.live.record(w.project.id, ID)).toMatchObject(live);
    expect(w.b.live.record(w.project.id, ID)).not.toHaveProperty("blockedBy");
    expect(card_now(w, ID)).toMatchObject(after);
    expect(w.chrome.needs.map((need) => need.need)).toEqual(needs);
    expect(w.host.killed).toEqual([]);
    expect(w.chrome.errors).toEqual([]);
  });
});

describe("an agent coming up", () => {
  it.each<[string, string | undefined, number]>([
    ["startup", undefined, 0],
    ["resume", undefined, 0],
    ["clear", "idle", 1],
  ])("from %s leaves its sub-state at %s, sending %i queued messages", async (source, sub, sends) => {
    await enter(w, [card(ID, { column: "development", queued: ["Also the footer."] })]);
    give_session(w, ID);
    w.b.live.began_session(w.project.id, ID);
    await append_log(w, ID, [hook({ hook_event_name: "SessionStart", source, session_id: "3f1c-s" })]);
    read_logs_live(w);
    await consumed(w, ID, 1);
    await settled(w);
    expect(w.b.live.record(w.project.id, ID).sub).toBe(sub);
    expect(card_now(w, ID)!.claudeSessionId).toBe("3f1c-s");
    await vi.waitFor(() => expect(w.host.sent).toHaveLength(sends));

    await append_live(w, ID, line(hook({ hook_event_name: "UserPromptSubmit" }, AT + 1)));
    await consumed(w, ID, 2);
    await settled(w);
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ sub: "working", since: (AT + 1) * 1000 });
    expect(w.host.sent).toHaveLength(sends);
  });
});

describe("a session end", () => {
  it("changes no state, and a session still listed after the three confirming looks is kept", async () => {
    await enter(w, [card(ID, { column: "development", claudeSessionId: "older" })]);
    give_session(w, ID, { sub: "idle" });
    await append_log(w, ID, [hook({ hook_event_name: "SessionEnd", session_id: "3f1c-s" })]);
    read_logs_live(w);
    await consumed(w, ID, 1);
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ session: true, sub: "idle" });

    const looks = () => w.f.bridge.calls.filter((call) => call.cmd === "list_sessions").length;
    await vi.waitFor(() => expect(looks()).toBe(3), { timeout: 5000, interval: 100 });
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ session: true, sub: "idle" });
    expect(card_now(w, ID)!.claudeSessionId).toBe("older");
  });
});
