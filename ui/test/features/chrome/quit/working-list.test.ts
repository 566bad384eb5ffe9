import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { AppController } from "../../../../src/features/chrome/app-controller";
import { end_idle_sessions, working_list } from "../../../../src/features/chrome/quit/working-list";
import { ProjectSession } from "../../../../src/features/board/core/project-session";
import type { Task } from "../../../../src/store/board-types";
import { use_fixture, write_text } from "../../../fixture";
import { card } from "../../board/card-fixture";

const f = use_fixture();
let app: AppController;
let sessions: string[];
let killed: string[];

const OPEN = { id: "aaaa0001", name: "Shop", repos: [] };

async function project(id: string, name: string, cards: Task[] | string) {
  await write_text(path.join(f.root, "projects", id, "project.json"), JSON.stringify({ name, repos: [] }));
  await write_text(path.join(f.root, "projects", id, "board.json"), typeof cards === "string" ? cards : JSON.stringify({ version: 2, tasks: cards }));
}

/** The card's log says last what the hook event gives. */
async function last_hook(project_id: string, card_id: string, event: string) {
  await write_text(path.join(f.root, "projects", project_id, "events", `${card_id}.jsonl`), JSON.stringify({ at: 1, hook: { hook_event_name: event } }) + "\n");
}

/** The open project with its board held in memory (loaded or, with `opened` false, still being read). */
function open_with(cards: Task[], opened = true) {
  const session = new ProjectSession(OPEN, { version: 2, tasks: cards });
  app.board.enter(session);
  if (opened) app.board.mark_opened(session);
}

beforeEach(async () => {
  app = new AppController(f.store);
  sessions = [];
  killed = [];
  f.bridge.commands.list_sessions = () => sessions;
  f.bridge.commands.kill_session = (args) => void killed.push(args.task);
  await project(OPEN.id, OPEN.name, [card("c0000009", { title: "only on disk" })]);
});

describe("working list", () => {
  it("lists the working and silent sessions' cards, the open project's first, then the merge queue, then cards being set up", async () => {
    await project("aaaa0002", "Alpha", [card("c0000003", { title: "Alpha works" }), card("c0000004", { title: "Alpha waits" })]);
    await project("aaaa0003", "Zeta", [card("c0000005", { title: "Zeta is silent" })]);
    open_with([card("c0000001", { title: "Shop works" }), card("c0000002", { title: "Shop idle" }), card("c0000006", { title: "Shop sets up" })]);
    sessions = ["varnok-c0000005", "varnok-c0000003", "varnok-c0000004", "varnok-c0000002", "varnok-c0000001", "varnok-actions"];
    await last_hook(OPEN.id, "c0000001", "PostToolUse");
    await last_hook(OPEN.id, "c0000002", "Stop");
    await last_hook("aaaa0002", "c0000003", "UserPromptSubmit");
    await last_hook("aaaa0002", "c0000004", "PermissionRequest");
    app.board.live.set_live(OPEN.id, "c0000006", { settingUp: "npm ci · api" });
    app.board.set_merge_queue_running(true);
    expect(await working_list(app)).toEqual(["Shop works", "Alpha works", "Zeta is silent", "the merge queue", "Shop sets up"]);
  });

  it("reads the open project's board file while its opening has not read it yet", async () => {
    open_with([], false);
    sessions = ["varnok-c0000009"];
    expect(await working_list(app)).toEqual(["only on disk"]);
  });

  it("fails on another project's board that cannot be parsed", async () => {
    open_with([]);
    await project("aaaa0002", "Alpha", "{ broken");
    await expect(working_list(app)).rejects.toThrow(/JSON/);
  });
});

describe("end_idle_sessions", () => {
  it("ends only the sessions of idle or gone agents whose card is on a board", async () => {
    await project("aaaa0002", "Alpha", [card("c0000003"), card("c0000004")]);
    open_with([card("c0000001"), card("c0000002")]);
    sessions = ["varnok-c0000001", "varnok-c0000002", "varnok-c0000003", "varnok-c0000004", "varnok-0000abcd", "varnok-actions", "varnok-../x"];
    await last_hook(OPEN.id, "c0000001", "Stop");
    await last_hook(OPEN.id, "c0000002", "PostToolUse");
    await last_hook("aaaa0002", "c0000003", "SessionEnd");
    await last_hook("aaaa0002", "c0000004", "StopFailure");
    await end_idle_sessions(app);
    expect(killed).toEqual(["c0000001", "c0000003"]);
  });
});
