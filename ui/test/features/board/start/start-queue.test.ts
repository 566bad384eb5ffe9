import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import type { LivePatch } from "../../../../src/features/board/live/live-record";
import { poll_sessions } from "../../../../src/features/board/polling/session-poll";
import { set_max_concurrent } from "../../../../src/features/board/start/start-queue";
import type { Task } from "../../../../src/store/board-types";
import { save_project } from "../../../../src/store/projects";
import { card } from "../card-fixture";
import {
  card_now,
  card_on_disk,
  enter,
  give_session,
  repo_in,
  save_board,
  use_board_world,
  type BoardWorld,
} from "../support/board-world";

const w = use_board_world();
const started = () => w.host.starts.map((start) => start.task);

/** Another project on a repository of its own, with its board file. */
async function other_project(w: BoardWorld, id: string, name: string, cards: Task[]): Promise<void> {
  await save_project(w.f.store.root, { id, name, repos: [await repo_in(w.f, `${name}-api`, { name: "api" })] });
  await save_board(w, cards, {}, id);
}

/** The passes the queue made so far: each pass lists the projects once. */
function passes(): number {
  const projects = path.join(w.f.root, "projects");
  return w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|read_dir" && call.args.path === projects).length;
}

describe("the start queue's single flight", () => {
  it("makes exactly one more pass for ten requests during a pass, and every caller waits for it", async () => {
    await enter(w, [card("ea000001", { column: "ready" }), card("ea000002", { column: "backlog" })]);
    let open_gate!: () => void;
    w.host.start_gate = new Promise((resolve) => (open_gate = resolve));
    const first = w.b.run_start_queue();
    await vi.waitFor(() => expect(w.f.bridge.calls.some((call) => call.cmd === "start_agent")).toBe(true));
    await w.b.patch_card_in(w.project.id, "ea000002", { column: "ready" });
    const later = Array.from({ length: 10 }, () => w.b.run_start_queue());
    let settled = 0;
    for (const request of [first, ...later]) void request.then(() => settled++);

    open_gate();
    await Promise.all([first, ...later]);

    expect(settled).toBe(11);
    expect(passes()).toBe(2);
    expect(started()).toEqual(["ea000001", "ea000002"]);
    expect(w.b.live.snapshot().running).toBe(2);
  });
});

describe("the cap", () => {
  it("starts Ready cards only while fewer agents run than the cap, and the next when one ends", async () => {
    w.b.set_cap(2);
    await enter(w, ["ea000001", "ea000002", "ea000003"].map((id) => card(id, { column: "ready" })));
    await w.b.run_start_queue();
    expect(started()).toEqual(["ea000001", "ea000002"]);
    expect((await card_on_disk(w, "ea000003"))!.column).toBe("ready");

    w.host.sessions.delete("varnok-ea000001");
    await poll_sessions(w.b);

    expect(started()).toEqual(["ea000001", "ea000002", "ea000003"]);
    expect(await card_on_disk(w, "ea000003")).toMatchObject({ column: "development", lastActor: "you" });
    expect(w.b.live.record(w.project.id, "ea000001")).toMatchObject({ session: false, sub: "gone" });
  });

  it("counts agents the machine runs for others, and a lowered cap stops nothing", async () => {
    await enter(w, [card("ea000001", { column: "development" }), card("ea000002", { column: "ready" })]);
    give_session(w, "ea000001", { sub: "working" });
    w.host.machine = 3;
    await poll_sessions(w.b);
    expect(started()).toEqual([]);

    await set_max_concurrent(w.b, 1);
    expect(w.host.killed).toEqual([]);
    expect(JSON.parse(await fsp.readFile(path.join(w.f.root, "active.json"), "utf8")).maxConcurrent).toBe(1);
    await set_max_concurrent(w.b, 4);
    expect(started()).toEqual(["ea000002"]);
  });
});

describe("a pass", () => {
  const PASSED_OVER: [string, Partial<Task>, LivePatch | undefined, boolean][] = [
    ["a plain Ready card starts", {}, undefined, true],
    ["a stopped card is passed over", { stopped: true }, undefined, false],
    ["a card whose setup failed is passed over", {}, { setupFailed: "make failed in api" }, false],
    ["a card waiting for an unfinished card is passed over", { startsAfter: ["eb000009"] }, undefined, false],
    ["a card waiting for a deleted card starts", { startsAfter: ["ffffffff"] }, undefined, true],
  ];

  it.each(PASSED_OVER)("%s", async (_name, fields, live, starts) => {
    await enter(w, [card("eb000009", { column: "backlog" }), card("eb000001", { column: "ready", ...fields })]);
    if (live) w.b.live.set_live(w.project.id, "eb000001", live);
    await w.b.run_start_queue();
    expect(started()).toEqual(starts ? ["eb000001"] : []);
    expect((await card_on_disk(w, "eb000001"))!.column).toBe(starts ? "development" : "ready");
    expect(w.chrome.errors).toEqual([]);
  });

  it("puts a Ready card whose agent already runs in Development without a second start", async () => {
    await enter(w, [card("eb000001", { column: "ready" })]);
    give_session(w, "eb000001", { sub: "idle" });
    await w.b.run_start_queue();
    expect(started()).toEqual([]);
    expect(await card_on_disk(w, "eb000001")).toMatchObject({ column: "development", lastActor: "you" });
  });

  it("serves the open project first, then the others by name, each failure on its own card", async () => {
    await enter(w, [card("ec000001", { column: "ready" })]);
    await other_project(w, "bbbb0002", "Beta", [card("ec000003", { column: "ready" })]);
    await other_project(w, "bbbb0001", "Alpha", [
      card("ec000002", { column: "ready" }),
      card("ec000004", { column: "ready", title: "Fix login", repos: ["gone"], baseByRepo: { gone: "main" } }),
    ]);

    await w.b.run_start_queue();

    expect(started()).toEqual(["ec000001", "ec000002", "ec000003"]);
    expect((await card_on_disk(w, "ec000002", "bbbb0001"))!.column).toBe("development");
    expect((await card_on_disk(w, "ec000004", "bbbb0001"))!.column).toBe("ready");
    expect(w.chrome.errors).toEqual([{ text: "Could not start “Fix login” on Alpha: gone is not a repo in this project.", card: "ec000004" }]);
    expect(w.b.live.record("bbbb0002", "ec000003").session).toBe(true);
  });

  it("shows a backend's refusal unchanged and leaves the card in Ready to be tried again", async () => {
    await enter(w, [card("ec000001", { column: "ready" })]);
    w.host.start_failure = "no agent slot is free";
    await w.b.run_start_queue();
    expect(w.chrome.errors).toEqual([{ text: "Could not start: no agent slot is free", card: "ec000001" }]);
    expect(card_now(w, "ec000001")!.column).toBe("ready");

    w.host.start_failure = undefined;
    await w.b.run_start_queue();
    expect(started()).toEqual(["ec000001"]);
  });

  it("reports another project's unreadable board once and still serves the rest", async () => {
    await enter(w, [card("ed000001", { column: "ready" }), card("ed000002", { column: "backlog" })]);
    await other_project(w, "bbbb0001", "Alpha", []);
    await fsp.writeFile(path.join(w.f.root, "projects/bbbb0001/board.json"), '{"tasks": [');
    await other_project(w, "bbbb0002", "Beta", [card("ed000003", { column: "ready" })]);

    await w.b.run_start_queue();
    await w.b.patch_card_in(w.project.id, "ed000002", { column: "ready" });
    await w.b.run_start_queue();

    expect(started()).toEqual(["ed000001", "ed000003", "ed000002"]);
    expect(w.chrome.errors).toEqual([{ text: expect.stringMatching(/^Could not read the board of Alpha: /) }]);
  });
});
