import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { stop_orphan_sessions } from "../../../../src/features/board/open/orphan-sessions";
import type { Task } from "../../../../src/store/board-types";
import { save_project } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { enter, save_board, use_board_world } from "../support/board-world";

const w = use_board_world();
const OTHER = "bbbb0001";
const STARTED: Partial<Task> = { started: true, branch: "varnok/x-task" };

/** Where the session's card is: on the open board, or on none (with its files left in this project, in another, or nowhere). */
type Holder = "open board" | "files here" | "files there" | "nothing";
/** Which project started the session. */
type Owner = "this" | "other";

const CASES: [string, string, Owner, Holder, Partial<Task>, "ended" | "left"][] = [
  ["the project actions' session", "varnok-actions", "this", "nothing", {}, "left"],
  ["a name in upper-case hex", "varnok-0A0A0A0A", "this", "files here", {}, "left"],
  ["a name one digit short", "varnok-0a0a0a0", "this", "files here", {}, "left"],
  ["a name that climbs out of the project", "varnok-../../0a0a0a0a", "this", "files here", {}, "left"],
  ["a session of another program", "build-0a0a0a0a", "this", "files here", {}, "left"],
  ["an unknown card that no project holds files of", "varnok-0a0a0a0a", "this", "nothing", {}, "left"],
  ["an unknown card whose files the project still holds", "varnok-0a0a0a0a", "this", "files here", {}, "ended"],
  ["an unknown card whose files only another project holds", "varnok-0a0a0a0a", "this", "files there", {}, "left"],
  ["a Backlog card", "varnok-0a0a0a0a", "this", "open board", { column: "backlog" }, "ended"],
  ["a started card in Done", "varnok-0a0a0a0a", "this", "open board", { column: "done", ...STARTED }, "ended"],
  ["a started card in Development", "varnok-0a0a0a0a", "this", "open board", { column: "development", ...STARTED }, "left"],
  ["a started card in Approved that was resumed", "varnok-0a0a0a0a", "this", "open board", { column: "approved", resumed: true, ...STARTED }, "left"],
  ["a started card in Approved with an ask", "varnok-0a0a0a0a", "this", "open board", { column: "approved", asked: "commit-merge", ...STARTED }, "left"],
  ["a card in Development that never started", "varnok-0a0a0a0a", "this", "open board", { column: "development" }, "ended"],
  // A project folder copied by hand: both boards hold the card, and the other project's agent runs.
  ["another project's agent of a card this board holds in Backlog", "varnok-0a0a0a0a", "other", "open board", { column: "backlog" }, "left"],
  ["another project's agent of a card whose files this project holds", "varnok-0a0a0a0a", "other", "files here", {}, "left"],
];

/** The four places a card's files live under a project. */
function card_files(project: string, id: string): string[] {
  const dir = path.join(w.f.root, "projects", project);
  return [path.join(dir, "events", `${id}.jsonl`), path.join(dir, "hooks", `${id}.json`), path.join(dir, "reviews", id), path.join(dir, "work", id)];
}

async function leave_files(project: string, id: string): Promise<void> {
  const [events, hooks, reviews, work] = card_files(project, id);
  for (const file of [events, hooks]) {
    await fsp.mkdir(path.dirname(file), { recursive: true });
    await fsp.writeFile(file, "{}\n");
  }
  for (const dir of [reviews, work]) await fsp.mkdir(path.join(dir, "inside"), { recursive: true });
}

describe("stop_orphan_sessions", () => {
  it.each(CASES)("%s (%s, started by %s project)", async (_name, session, owner, holder, fields, outcome) => {
    await save_project(w.f.store.root, { id: OTHER, name: "Other", repos: [] });
    const id = session.slice("varnok-".length);
    // Files named as the name would give them if it were taken for a card id, where that stays inside the project.
    const file_id = id.includes("/") ? "0a0a0a0a" : id;
    await save_board(w, [card(id, { column: "development", ...STARTED })], {}, OTHER);
    const session_board = await enter(w, holder === "open board" ? [card(id, fields)] : [card("0f0f0f0f")]);
    const files_in = holder === "files there" ? OTHER : w.project.id;
    if (holder === "files here" || holder === "files there") await leave_files(files_in, file_id);
    w.host.sessions = new Set([session]);
    w.host.owners = new Map([[session, owner === "this" ? w.project.id : OTHER]]);
    w.host.windows = new Set([`dev-${id}`, "dev-0b0b0b0b"]);

    const ended = await stop_orphan_sessions(w.b, session_board.board, w.project.id);

    expect(ended).toEqual(outcome === "ended" ? [id] : []);
    expect([...w.host.sessions]).toEqual(outcome === "ended" ? [] : [session]);
    const had_files = holder === "files here" || holder === "files there";
    const files_left = card_files(files_in, file_id).filter((file) => fs.existsSync(file)).length;
    expect(files_left).toBe(had_files && outcome === "left" ? 4 : 0);
    expect(w.host.killed_windows).toEqual(had_files && outcome === "ended" ? [`dev-${id}`] : []);
  });

  it("leaves an unknown card's session and files alone while another project's board cannot be read", async () => {
    await save_project(w.f.store.root, { id: OTHER, name: "Other", repos: [] });
    await fsp.mkdir(path.join(w.f.root, "projects", OTHER), { recursive: true });
    await fsp.writeFile(path.join(w.f.root, "projects", OTHER, "board.json"), "{");
    await leave_files(OTHER, "0a0a0a0a");
    const session = await enter(w, []);
    w.host.sessions = new Set(["varnok-0a0a0a0a"]);

    expect(await stop_orphan_sessions(w.b, session.board, w.project.id)).toEqual([]);
    expect(w.host.killed).toEqual([]);
    expect(card_files(OTHER, "0a0a0a0a").every((file) => fs.existsSync(file))).toBe(true);
  });
});
