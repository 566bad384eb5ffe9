import * as fsp from "node:fs/promises";
import { describe, expect, it } from "vitest";
import { select_card } from "../../../../src/features/board/selection";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import {
  append_log,
  board_on_disk,
  card_now,
  card_on_disk,
  consumed,
  enter,
  give_session,
  log_of,
  read_logs_live,
  save_board,
  set_project,
  use_board_world,
} from "../support/board-world";

const w = use_board_world();
const ID = "cb000001";
const AT = 1_900_000_000;
const WHEN = new Date(AT * 1000).toISOString();
const event = (varnok: object, at = AT) => ({ at, varnok });
const COMPLETE = event({ type: "complete" });

/** The card in its column with a live session; its log holds the lines, read live to the end. */
async function apply_live(fields: Partial<Task>, lines: object[], others: Task[] = []): Promise<Task> {
  await enter(w, [card(ID, { column: "development", ...fields }), ...others]);
  give_session(w, ID, { sub: "idle" });
  await append_log(w, ID, lines);
  read_logs_live(w);
  await consumed(w, ID, lines.length);
  return (await card_on_disk(w, ID))!;
}

describe("a complete line", () => {
  const CASES: [string, string, string | undefined][] = [
    ["development", "review", undefined],
    ["review", "review", undefined],
    ["approved", "approved", "Signalled complete from Approved, so it stayed there. Only Development and Review move on that signal. Open its terminal to see what the agent did."],
    ["qa", "qa", "Signalled complete from QA, so it stayed there. Only Development and Review move on that signal. Open its terminal to see what the agent did."],
    ["done", "done", undefined],
  ];

  it.each(CASES)("from %s leaves the card in %s", async (from, column, error) => {
    await set_project(w, {
      ...w.project,
      reviewRuns: "Lint",
      actions: [{ name: "Lint", kind: "command", command: "true" }],
      columns: [{ id: "qa", name: "QA", after: "approved" }],
    });
    const after = await apply_live({ column: from, reviewSince: "2026-01-01T00:00:00.000Z" }, [COMPLETE]);

    expect(after.column).toBe(column);
    expect(w.chrome.lines(ID)).toEqual(error === undefined ? [] : [error]);
    const moved = column === "review";
    if (moved) expect(after).toMatchObject({ reachedReviewBy: "agent", reviewSeen: false, reviewSince: WHEN, lastActor: "agent", lastActedAt: WHEN });
    expect(w.calls.arrivals).toEqual(moved ? [{ card: ID, action: "Lint" }] : []);
    expect(w.chrome.needs).toEqual(moved ? [{ need: "review", card: ID }] : []);
    expect(w.b.live.record(w.project.id, ID).session).toBe(true);
    expect(w.host.killed).toEqual([]);
  });

  it("moves the card the person has open to Review as read", async () => {
    await enter(w, [card(ID, { column: "development" }), card("cb000002", { column: "development" })]);
    await select_card(w.b, ID);
    for (const id of [ID, "cb000002"]) {
      give_session(w, id, { sub: "idle" });
      await append_log(w, id, [COMPLETE]);
    }
    read_logs_live(w);
    await consumed(w, ID, 1);
    await consumed(w, "cb000002", 1);
    expect((await card_on_disk(w, ID))!.reviewSeen).toBe(true);
    expect((await card_on_disk(w, "cb000002"))!.reviewSeen).toBe(false);
  });
});

describe("a create line", () => {
  const NEW = "cc000001";
  const create = (fields: object) => event({ type: "create", id: NEW, title: "Split the parser", body: "Why.", repos: ["api"], ...fields });

  const CASES: [string, object, Partial<Task> | undefined, string | undefined][] = [
    ["files a card at the bottom of Backlog", {}, { title: "Split the parser", body: "Why.", repos: ["api"], baseByRepo: { api: "main" }, column: "backlog", createdAt: WHEN, lastActor: "agent", lastActedAt: WHEN }, undefined],
    ["takes the given base", { base: "release" }, { baseByRepo: { api: "release" } }, undefined],
    ["merges into the ticket's branch that does not exist yet", { ticket: "K-1" }, { ticket: "K-1", baseByRepo: { api: "main" }, targetByRepo: { api: "tickets/K-1" } }, undefined],
    ["waits for the cards it names", { startsAfter: [ID] }, { startsAfter: [ID] }, undefined],
    ["refuses upper-case hex as an id", { id: "CC000001" }, undefined, "CC000001 is not a card id, so no card was filed."],
    ["refuses an id that would climb out of the project", { id: "../../x" }, undefined, "../../x is not a card id, so no card was filed."],
    ["refuses an id that is not text", { id: 12345678 }, undefined, "12345678 is not a card id, so no card was filed."],
    ["refuses a base git would read as an option", { base: "--upload-pack=touch x" }, undefined, "--upload-pack=touch x is not a branch name git accepts."],
    ["refuses a ticket whose branch git would not take", { ticket: "x..y" }, undefined, "tickets/x..y is not a branch name git accepts."],
  ];

  it.each(CASES)("%s, and the next line still applies", async (_name, fields, filed, error) => {
    await set_project(w, { ...w.project, ticketBranch: "tickets/{key}" });
    await apply_live({}, [create(fields), COMPLETE]);

    const board = await board_on_disk(w);
    if (filed) expect(board.tasks.map((one) => one.id)).toEqual([ID, NEW]);
    else expect(board.tasks.map((one) => one.id)).toEqual([ID]);
    if (filed) expect(board.tasks[1]).toMatchObject(filed);
    expect(board).not.toHaveProperty("selected");
    expect(w.chrome.lines(ID)).toEqual(error === undefined ? [] : [error]);
    expect(board.tasks[0].column).toBe("review");
    expect(w.host.starts).toEqual([]);
  });

  it("refuses the id of a card another project holds, and the next line still applies", async () => {
    const blog = { id: "bbbb0002", name: "Blog", repos: [] };
    await save_board(w, [card(NEW, { title: "Blog's own" })], {}, blog.id);
    w.b.set_projects([w.project, blog]);
    await apply_live({}, [create({}), COMPLETE]);
    const board = await board_on_disk(w);
    expect(board.tasks.map((one) => [one.id, one.column])).toEqual([[ID, "review"]]);
    expect(w.chrome.lines(ID)).toEqual([`${NEW} is a card of the project Blog, so no card was filed.`]);
    expect((await board_on_disk(w, blog.id)).tasks.map((one) => one.title)).toEqual(["Blog's own"]);
  });

  it("files one card for two lines with the same id, in Ready, and the queue starts it", async () => {
    await apply_live({}, [create({ start: true }), create({ start: true, title: "Again" })]);
    await w.b.run_start_queue();
    const board = await board_on_disk(w);
    expect(board.tasks.map((one) => [one.id, one.title])).toEqual([
      [ID, `card ${ID}`],
      [NEW, "Split the parser"],
    ]);
    expect(board.tasks[1].column).toBe("development");
    expect(w.host.starts.map((start) => start.task)).toEqual([NEW]);
  });
});

describe("fields and window lines", () => {
  const FIELDS = event({ type: "fields", ticket: "K-9", base: "release" });
  const WINDOW = event({ type: "window", name: "server", command: "npm run dev" });
  const REFUSED = (type: string) => `A "${type}" line in this card's log was ignored: only a prompt action running on the card may ask for that.`;

  const CASES: [string, object, boolean, Partial<Task>, string[], boolean][] = [
    ["fields without a turn are refused", FIELDS, false, { ticket: undefined, baseByRepo: { api: "main" } }, [REFUSED("fields")], false],
    ["a window without a turn is refused", WINDOW, false, {}, [REFUSED("window")], false],
    ["fields of a running turn are saved", FIELDS, true, { ticket: "K-9", baseByRepo: { api: "release" }, lastActor: "agent" }, [], false],
    ["a window of a running turn is opened", WINDOW, true, {}, [], true],
    ["fields naming a base git would read as an option are refused", event({ type: "fields", base: "--upload-pack=touch x" }), true, { baseByRepo: { api: "main" } },
      ["--upload-pack=touch x is not a branch name git accepts."], false],
  ];

  it.each(CASES)("%s, and the next line still applies", async (_name, line, turn, fields, errors, window) => {
    if (turn) w.host.turns = [{ card: ID, action: "Fix" }];
    const after = await apply_live({}, [line, COMPLETE]);
    for (const [key, value] of Object.entries(fields)) expect(after[key as keyof Task]).toEqual(value);
    expect(w.chrome.lines(ID)).toEqual(errors);
    expect(w.calls.windows).toEqual(window ? [{ card: ID, name: "server", command: "npm run dev" }] : []);
    expect(after.column).toBe("review");
  });
});

describe("a ticket that git would read as an option", () => {
  const CASES: [string, object, Partial<Task>][] = [
    ["a create line", { type: "create", id: "cc000001", title: "T", body: "", repos: ["api"], ticket: "--upload-pack=touch x" }, {}],
    ["a fields line of a card that never ran", { type: "fields", ticket: "--upload-pack=touch x" }, {}],
    ["a fields line of a started card", { type: "fields", ticket: "--upload-pack=touch x" }, { started: true, branch: `varnok/${ID}-task`, ranAt: WHEN }],
  ];

  it.each(CASES)("in %s is refused and the line counts as read", async (_name, line, fields) => {
    await set_project(w, { ...w.project, ticketBranch: "{key}" });
    w.host.turns = [{ card: ID, action: "Fix" }];
    const after = await apply_live(fields, [event(line), COMPLETE]);
    expect(w.chrome.lines(ID)).toEqual(["--upload-pack=touch x is not a branch name git accepts."]);
    expect((await board_on_disk(w)).tasks.map((one) => one.id)).toEqual([ID]);
    expect(after).not.toHaveProperty("ticket");
    expect(after.column).toBe("review");
  });
});

describe("a died line", () => {
  const PANE = "4242-1";
  const died = (fields: object) => event({ type: "died", window: "agent", pane: PANE, status: "1", signal: "", ...fields });
  const LOST = " Its conversation is gone. The next start takes the card's last good one, or begins a fresh conversation.";

  const CASES: [string, object, boolean, string, string | undefined][] = [
    ["of a pane the host does not report dead changes nothing", {}, false, "boom", undefined],
    ["with status 0 records nothing", { status: "0" }, true, "bye", undefined],
    ["ended by a stop signal records nothing", { status: "", signal: "term" }, true, "bye", undefined],
    ["with an exit status records it with the last output", {}, true, "line one\n\nPane is dead (status 1)\nline two  \n", "The agent exited 1.\nline one\nline two"],
    ["killed by a signal names the signal", { status: "", signal: "kill" }, true, "", "The agent died (kill).\nIt printed nothing."],
    ["that lost its conversation says so", {}, true, "No conversation found with session ID abc", `The agent exited 1.${LOST}\nNo conversation found with session ID abc`],
  ];

  it.each(CASES)("%s", async (_name, fields, dead, captured, death) => {
    if (dead) w.host.dead.add(PANE);
    w.host.captures.set(PANE, captured);
    w.host.sessions.clear();
    await enter(w, [card(ID, { column: "development" })]);
    w.b.live.set_live(w.project.id, ID, { session: true, sub: "working" });
    await append_log(w, ID, [died(fields)]);
    read_logs_live(w);
    await consumed(w, ID, 1);

    const after = (await card_on_disk(w, ID))!;
    expect(after.agentDied).toBe(death);
    expect(w.chrome.lines(ID)).toEqual(death === undefined ? [] : [death]);
    // A dead pane makes the board look at the machine again, which finds the session gone.
    expect(w.b.live.record(w.project.id, ID).session).toBe(!dead);
  });

  it("of another window goes to the run's own record", async () => {
    await apply_live({}, [event({ type: "died", window: "server", pane: "7-1", status: "2", signal: "" })]);
    expect(w.calls.run_deaths).toEqual([{ card: ID, died: { window: "server", pane: "7-1", status: "2", signal: "" } }]);
  });
});

describe("reply and comment lines", () => {
  const DRAFT = [{ id: "d0000001", status: "sent" as const, replies: [{ at: 1, from: "you" as const, body: "why?" }], body: "Rename this." }];

  it("a reply answers its comment, and one for an unknown comment changes none but still stamps the card", async () => {
    const after = await apply_live({ draft: DRAFT }, [
      event({ type: "reply", comment: "d0000001", body: "Done." }),
      event({ type: "reply", comment: "ffffffff", body: "Lost." }, AT + 5),
    ]);
    expect(after.draft).toEqual([{ ...DRAFT[0], status: "answered", replies: [...DRAFT[0].replies, { at: AT, from: "agent", body: "Done." }] }]);
    expect(after).toMatchObject({ lastActor: "agent", lastActedAt: new Date((AT + 5) * 1000).toISOString() });
  });

  it("a comment is filed once as the agent's draft, and one on a repository the project lacks is not", async () => {
    const comment = { type: "comment", id: "e0000001", repo: "api", file: "src/a.ts", context: "let x", line: 3, body: "Check this." };
    const after = await apply_live({}, [event(comment), event(comment), event({ ...comment, id: "e0000002", repo: "gone" })]);
    expect(after.draft).toEqual([
      { id: "e0000001", from: "agent", status: "open", replies: [], repo: "api", file: "src/a.ts", changeKey: "", context: "let x", body: "Check this." },
    ]);
    expect(after.comments).toBe(1);
  });
});

describe("lines that change nothing", () => {
  it("are counted: freed, unknown types and lines that are not JSON", async () => {
    await enter(w, [card(ID, { column: "development" })]);
    give_session(w, ID, { sub: "idle" });
    await append_log(w, ID, [event({ type: "freed" }), event({ type: "dance" })]);
    await fsp.appendFile(log_of(w, ID), "{not json\n");
    read_logs_live(w);
    await consumed(w, ID, 3);
    expect(card_now(w, ID)).toMatchObject({ column: "development", lastActor: "agent", lastActedAt: WHEN });
    expect(w.chrome.errors).toEqual([]);
  });
});
