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

/** Where the session's card is: on the open board, on another project's board, or on none (with or without files left). */
type Holder = "open board" | "other board" | "files only" | "nothing";

const CASES: [string, string, Holder, Partial<Task>, "ended" | "left"][] = [
  ["the project actions' session", "varnok-actions", "nothing", {}, "left"],
  ["a name in upper-case hex", "varnok-0A0A0A0A", "files only", {}, "left"],
  ["a name one digit short", "varnok-0a0a0a0", "files only", {}, "left"],
  ["a name that climbs out of the project", "varnok-../../0a0a0a0a", "files only", {}, "left"],
  ["a session of another program", "build-0a0a0a0a", "files only", {}, "left"],
  ["an unknown card that no project holds files of", "varnok-0a0a0a0a", "nothing", {}, "left"],
  ["an unknown card whose files a project still holds", "varnok-0a0a0a0a", "files only", {}, "ended"],
  ["a Backlog card", "varnok-0a0a0a0a", "open board", { column: "backlog" }, "ended"],
  ["a started card in Done", "varnok-0a0a0a0a", "open board", { column: "done", ...STARTED }, "ended"],
  ["a started card in Development", "varnok-0a0a0a0a", "open board", { column: "development", ...STARTED }, "left"],
  ["a started card in Approved that was resumed", "varnok-0a0a0a0a", "open board", { column: "approved", resumed: true, ...STARTED }, "left"],
  ["a started card in Approved with an ask", "varnok-0a0a0a0a", "open board", { column: "approved", asked: "commit-merge", ...STARTED }, "left"],
  ["a card in Development that never started", "varnok-0a0a0a0a", "open board", { column: "development" }, "ended"],
  ["another project's started card in Review", "varnok-0a0a0a0a", "other board", { column: "review", ...STARTED }, "left"],
  ["another project's card in Ready", "varnok-0a0a0a0a", "other board", { column: "ready" }, "ended"],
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
  it.each(CASES)("%s (%s)", async (_name, session, holder, fields, outcome) => {
    await save_project(w.f.store.root, { id: OTHER, name: "Other", repos: [] });
    const id = session.slice("varnok-".length);
    // Files named as the name would give them if it were taken for a card id, where that stays inside the project.
    const file_id = id.includes("/") ? "0a0a0a0a" : id;
    await save_board(w, holder === "other board" ? [card(id, fields)] : [], {}, OTHER);
    const session_board = await enter(w, holder === "open board" ? [card(id, fields)] : [card("0f0f0f0f")]);
    if (holder === "files only") await leave_files(OTHER, file_id);
    w.host.sessions = new Set([session]);
    w.host.windows = new Set([`dev-${id}`, "dev-0b0b0b0b"]);

    const ended = await stop_orphan_sessions(w.b, session_board.board, w.project.id);

    expect(ended).toEqual(outcome === "ended" ? [id] : []);
    expect([...w.host.sessions]).toEqual(outcome === "ended" ? [] : [session]);
    const files_left = card_files(OTHER, file_id).filter((file) => fs.existsSync(file)).length;
    expect(files_left).toBe(holder === "files only" && outcome === "left" ? 4 : 0);
    expect(w.host.killed_windows).toEqual(holder === "files only" && outcome === "ended" ? [`dev-${id}`] : []);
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
