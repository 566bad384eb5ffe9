import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, expect, vi } from "vitest";
import { BoardController } from "../../../../src/features/board/controller/board-controller";
import { board_alone, type BoardExtensions, type DiedEvent } from "../../../../src/features/board/core/board-extensions";
import { ProjectSession } from "../../../../src/features/board/core/project-session";
import { read_card_logs } from "../../../../src/features/board/events/card-logs";
import type { LivePatch } from "../../../../src/features/board/live/live-record";
import type { Board, Task } from "../../../../src/store/board-types";
import { save_project, type Project, type Repo } from "../../../../src/store/projects";
import { use_fixture, type Fixture } from "../../../fixture";
import { git, make_repo } from "../../../git-backend";
import { fake_host, type FakeHost } from "./fake-host";
import { RecordingChrome } from "./recording-chrome";

export const PROJECT = "aaaa0001";

/** What the board's extensions were asked to do. */
export interface ExtensionCalls {
  arrivals: { card: string; action: string }[];
  windows: { card: string; name: string; command: string }[];
  run_deaths: { card?: string; died: DiedEvent }[];
}

/**
 * A state root with one project "Shop" on a real repository "api" (branch main), the session
 * host's fake, a recording chrome and a board controller on them. The project is not open
 * until a test opens it or `enter`s it.
 */
export interface BoardWorld {
  f: Fixture;
  host: FakeHost;
  chrome: RecordingChrome;
  b: BoardController;
  project: Project;
  calls: ExtensionCalls;
}

export function use_board_world(): BoardWorld {
  const f = use_fixture();
  const w = { f } as BoardWorld;
  beforeEach(async () => {
    w.host = fake_host(f.bridge);
    w.chrome = new RecordingChrome();
    w.b = new BoardController(f.store, w.chrome);
    w.calls = { arrivals: [], windows: [], run_deaths: [] };
    w.b.extensions = recording_extensions(w.calls);
    w.project = { id: PROJECT, name: "Shop", repos: [await repo_in(f, "api")] };
    await save_project(f.store.root, w.project);
  });
  afterEach(async () => {
    w.b.open_session()?.dispose();
    w.b.settle_timers.cancel_all();
    await w.b.log_handlers_idle();
    await w.b.events.idle();
  });
  return w;
}

function recording_extensions(calls: ExtensionCalls): BoardExtensions {
  return {
    ...board_alone(),
    run_arrival: async (_project, card, action) => {
      calls.arrivals.push({ card: card.id, action: action.name });
    },
    open_requested_window: async (_project, card, request) => {
      calls.windows.push({ card: card.id, ...request });
    },
    record_run_death: async (_project, card, died) => {
      calls.run_deaths.push(card ? { card: card.id, died } : { died });
    },
  };
}

/** A new repository on branch main under the test's home, as a project's `Repo`. */
export async function repo_in(f: Fixture, name: string, fields: Partial<Repo> = {}): Promise<Repo> {
  return { name, path: await make_repo(path.join(f.home, "src", name)), defaultBranch: "main", ...fields };
}

/** Saves the project record (after a test changed it) and makes it the world's project. */
export async function set_project(w: BoardWorld, project: Project): Promise<void> {
  w.project = project;
  await save_project(w.f.store.root, project);
}

export async function save_board(w: BoardWorld, cards: Task[], fields: Partial<Board> = {}, project = PROJECT): Promise<Board> {
  const board: Board = { version: 2, tasks: cards, ...fields };
  await write_json(path.join(w.f.root, "projects", project, "board.json"), board);
  return board;
}

/** Opens the project without reading the machine: its board from the file, no log followers. */
export async function enter(w: BoardWorld, cards: Task[], fields: Partial<Board> = {}): Promise<ProjectSession> {
  const board = await save_board(w, cards, fields);
  const session = new ProjectSession(w.project, board);
  w.b.enter(session);
  return session;
}

export async function board_on_disk(w: BoardWorld, project = PROJECT): Promise<Board> {
  return JSON.parse(await fsp.readFile(path.join(w.f.root, "projects", project, "board.json"), "utf8"));
}

export async function card_on_disk(w: BoardWorld, id: string, project = PROJECT): Promise<Task | undefined> {
  return (await board_on_disk(w, project)).tasks.find((card) => card.id === id);
}

/** The card as the open board holds it now. */
export function card_now(w: BoardWorld, id: string): Task | undefined {
  return w.b.open_session()?.board.tasks.find((card) => card.id === id);
}

/** The card's session runs on the machine and the board knows it, with that sub-state. */
export function give_session(w: BoardWorld, id: string, live: LivePatch = {}, project = PROJECT): void {
  w.host.sessions.add(`varnok-${id}`);
  w.b.live.set_live(project, id, { session: true, ...live });
}

export function worktree_of(w: BoardWorld, card: string, repo = "api", project = PROJECT): string {
  return path.join(w.f.root, "projects", project, "work", card, repo);
}

export function log_of(w: BoardWorld, card: string, project = PROJECT): string {
  return path.join(w.f.root, "projects", project, "events", `${card}.jsonl`);
}

/** Appends lines to a card's log as its writers do: one JSON object and a line feed each. */
export async function append_log(w: BoardWorld, card: string, lines: object[], project = PROJECT): Promise<void> {
  const file = log_of(w, card, project);
  await fsp.mkdir(path.dirname(file), { recursive: true });
  await fsp.appendFile(file, lines.map((line) => JSON.stringify(line) + "\n").join(""));
}

/**
 * Gives a card what its first start would have made: its branch cut from main and checked
 * out in its worktree of each repository. Answers the card's fields that say so.
 */
export async function started_fields(w: BoardWorld, card: string, repos = ["api"], project = PROJECT): Promise<Partial<Task>> {
  const branch = `varnok/${card}-task`;
  for (const name of repos) {
    const repo = w.project.repos.find((known) => known.name === name)!;
    const made = git(repo.path, ["worktree", "add", "-q", "-b", branch, worktree_of(w, card, name, project), "main"]);
    if (made.code !== 0) throw new Error(made.stderr);
  }
  return { started: true, branch, ranAt: "2026-01-02T00:00:00.000Z" };
}

export async function write_json(file: string, value: unknown): Promise<void> {
  await fsp.mkdir(path.dirname(file), { recursive: true });
  await fsp.writeFile(file, JSON.stringify(value, null, 2));
}

/** Waits for every handler of log lines and every operation on the event chain to end. */
export async function settled(w: BoardWorld): Promise<void> {
  await w.b.log_handlers_idle();
  await w.b.events.idle();
}

/** Reads the open project's card logs live, as an opened project does: one follower per card with a session. */
export function read_logs_live(w: BoardWorld): void {
  read_card_logs(w.b, w.b.open_session()!);
}

/** Appends text as it stands (a line may be left half-written) and tells the log's watch. */
export async function append_live(w: BoardWorld, card: string, text: string): Promise<void> {
  await fsp.appendFile(log_of(w, card), text);
  w.f.bridge.changed(log_of(w, card));
}

/** Waits until the card's log has been read up to line `count` and what its lines set off has ended. */
export async function consumed(w: BoardWorld, card: string, count: number): Promise<void> {
  await vi.waitFor(() => expect(card_now(w, card)?.consumedEvents).toBe(count), { timeout: 10_000 });
  await settled(w);
}
