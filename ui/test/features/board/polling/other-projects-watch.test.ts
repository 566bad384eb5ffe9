import * as path from "node:path";
import { afterEach, describe, expect, it, vi } from "vitest";
import { watch_other_projects } from "../../../../src/features/board/polling/other-projects-watch";
import { refresh_other_projects } from "../../../../src/features/board/polling/session-poll";
import type { Task } from "../../../../src/store/board-types";
import { save_project, type Project } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import { enter, repo_in, save_board, use_board_world, type BoardWorld } from "../support/board-world";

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

    w.f.bridge.changed(path.join(w.f.root, "projects", BETA, "events", "bb000001.jsonl"));
    await vi.waitFor(() => expect(board_reads(BETA)).toBe(2));
    expect(board_reads(ALPHA)).toBe(2);

    // A listing of the sessions (as each open of a project makes) reads no board that did not change.
    await refresh_other_projects(w.b);
    expect([board_reads(ALPHA), board_reads(BETA)]).toEqual([2, 2]);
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
