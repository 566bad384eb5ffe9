import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { open_project } from "../../../../src/features/board/open/open-project";
import { watch_other_projects } from "../../../../src/features/board/polling/other-projects-watch";
import { poll_sessions, refresh_other_projects } from "../../../../src/features/board/polling/session-poll";
import type { Task } from "../../../../src/store/board-types";
import { save_project, type Project } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { enter, repo_in, save_board, settled, use_board_world, type BoardWorld } from "../support/board-world";

const w = use_board_world();
const ALPHA = "bbbb0001";
const BETA = "bbbb0002";
let stop: (() => void) | undefined;

afterEach(() => {
  stop?.();
  stop = undefined;
  vi.useRealTimers();
});

async function other_project(w: BoardWorld, id: string, name: string, cards: Task[]): Promise<Project> {
  const project = { id, name, repos: [await repo_in(w.f, `${name}-api`, { name: "api" })] };
  await save_project(w.f.store.root, project);
  await save_board(w, cards, {}, id);
  return project;
}

const board_path = (project: string) => path.join(w.f.root, "projects", project, "board.json");
/** How often each project's board file was read. */
const board_reads = (project: string) =>
  w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|read_text_file_versioned" && call.args.path === board_path(project)).length;
/** How often the projects' folder was listed. */
const listings = () => w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|read_dir" && call.args.path === path.join(w.f.root, "projects")).length;
const cards_known = (project: string) => Object.keys(w.b.live.project(project)).sort();

/** The open project and two others, the others followed, their boards read once. */
async function follow_two_others(): Promise<void> {
  const alpha = await other_project(w, ALPHA, "Alpha", [card("ab000001")]);
  const beta = await other_project(w, BETA, "Beta", [card("bb000001")]);
  await enter(w, [card("aa000001")]);
  w.b.set_projects([w.project, alpha, beta]);
  stop = watch_other_projects(w.b);
  await vi.waitFor(() => expect(w.f.bridge.calls.some((call) => call.cmd === "plugin:fs|watch")).toBe(true));
  await refresh_other_projects(w.b);
  expect([board_reads(ALPHA), board_reads(BETA)]).toEqual([1, 1]);
}

describe("following the other projects", () => {
  it("reads again only the board whose project folder or log changed", async () => {
    await follow_two_others();

    await save_board(w, [card("ab000001"), card("ab000002")], {}, ALPHA);
    w.f.bridge.changed(board_path(ALPHA));
    await vi.waitFor(() => expect(cards_known(ALPHA)).toEqual(["ab000001", "ab000002"]));
    expect([board_reads(ALPHA), board_reads(BETA)]).toEqual([2, 1]);

    // A listing of the sessions (as each open of a project makes) reads no board that did not change.
    await refresh_other_projects(w.b);
    expect([board_reads(ALPHA), board_reads(BETA)]).toEqual([2, 1]);
  });

  it("works out again what a changed log says, without reading its project's board", async () => {
    const alpha = await other_project(w, ALPHA, "Alpha", [card("ab000001", { column: "development" })]);
    await enter(w, [card("aa000001")]);
    w.b.set_projects([w.project, alpha]);
    w.b.live.set_counts(new Set(["varnok-ab000001"]), [], null);
    stop = watch_other_projects(w.b);
    await vi.waitFor(() => expect(w.f.bridge.calls.some((call) => call.cmd === "plugin:fs|watch")).toBe(true));
    await refresh_other_projects(w.b);
    expect(w.b.live.record(ALPHA, "ab000001")).toMatchObject({ session: true });

    const log = path.join(w.f.root, "projects", ALPHA, "events", "ab000001.jsonl");
    await fsp.mkdir(path.dirname(log), { recursive: true });
    await fsp.appendFile(log, JSON.stringify({ at: 1_900_000_000, hook: { hook_event_name: "UserPromptSubmit", session_id: "s1" } }) + "\n");
    w.f.bridge.changed(log);

    await vi.waitFor(() => expect(w.b.live.record(ALPHA, "ab000001").sub).toBe("working"));
    expect(board_reads(ALPHA)).toBe(1);
  });

  it("switching projects reads only the board just left: the one entered, the listing and the others were kept", async () => {
    await follow_two_others();
    const [alpha] = w.b.snapshot().projects.filter((project) => project.id === ALPHA);
    const listed = listings();

    await open_project(w.b, alpha);
    await settled(w);

    expect([board_reads(ALPHA), board_reads(BETA), board_reads(w.project.id)]).toEqual([1, 1, 1]);
    expect(listings()).toBe(listed);
    expect(w.b.snapshot().board.tasks.map((card) => card.id)).toEqual(["ab000001"]);
    expect(cards_known(w.project.id)).toEqual(["aa000001"]);

    // Back and forth again: a board the window read and did not write is still the file's.
    await open_project(w.b, w.project);
    await settled(w);
    await open_project(w.b, alpha);
    await settled(w);
    expect([board_reads(ALPHA), board_reads(BETA), board_reads(w.project.id)]).toEqual([1, 1, 1]);

    // A project made meanwhile is listed again.
    w.f.bridge.changed(path.join(w.f.root, "projects", "cccc0003"));
    await vi.waitFor(() => expect(listings()).toBe(listed + 1));
  });

  it("an opening keeps the other projects' running agents: their cards keep their sessions and rows", async () => {
    const alpha = await other_project(w, ALPHA, "Alpha", [card("ab000001", { column: "development", started: true })]);
    await enter(w, [card("aa000001")]);
    w.b.set_projects([w.project, alpha]);
    w.host.sessions.add("varnok-ab000001");
    w.host.owners.set("varnok-ab000001", ALPHA);
    await poll_sessions(w.b);
    expect(w.b.live.record(ALPHA, "ab000001").session).toBe(true);

    await open_project(w.b, w.project);
    await settled(w);

    expect(w.b.live.record(ALPHA, "ab000001").session).toBe(true);
    expect(w.b.live.snapshot().other_rows.map((row) => row.id)).toEqual(["ab000001"]);
  });

  it.each([
    { case: "while the watch stands, reads nothing at rest", watch_error: undefined, reads: 0 },
    { case: "with no watch, reads every board each 15 s", watch_error: "no inotify", reads: 4 },
  ])("$case", async ({ watch_error, reads }) => {
    w.f.bridge.watch_error = watch_error;
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    await follow_two_others();
    const before = [board_reads(ALPHA), board_reads(BETA)];

    await vi.advanceTimersByTimeAsync(60_000);

    await vi.waitFor(() => expect([board_reads(ALPHA) - before[0], board_reads(BETA) - before[1]]).toEqual([reads, reads]));
  });
});
