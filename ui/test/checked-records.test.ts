import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { patch_card } from "../src/features/board/board-edits";
import type { Board, Task } from "../src/store/board-types";
import { DEEPEST_VALUE, flat_json } from "../src/store/checked-records";
import { Boards } from "../src/store/board";
import { HeldBoard } from "../src/store/held-board";
import { StateRoot } from "../src/store/root";
import { save_project, scan_projects } from "../src/store/projects";
import { read_text, use_fixture, write_text } from "./fixture";

const f = use_fixture();
let board_path = "";
beforeEach(() => {
  board_path = path.join(f.root, "projects", "p1", "board.json");
});
const good = { id: "c2", title: "Good", body: "", column: "ready", createdAt: "2026-01-01T00:00:00Z", repos: ["api"], baseByRepo: { api: "main" } };

/** The board file holding these cards; answers what the window's store reads and what it reported. */
async function board_with(tasks: unknown[], fields: object = {}) {
  await write_text(board_path, JSON.stringify({ version: 2, tasks, ...fields }));
  const reported: [string, string | undefined][] = [];
  f.store.boards.report_problem = (text, card) => reported.push([text, card]);
  return { board: await f.store.boards.load_board("p1"), reported };
}

const on_disk = async () => JSON.parse(await read_text(board_path));
const board_path_now = () => board_path;

describe("a board file with values of the wrong type", () => {
  const CASES: [string, object, Partial<Task>, string][] = [
    ["repos as one text", { repos: "api" }, { repos: [] }, `"repos" is a text, not a list of texts`],
    ["a repo that is no text", { repos: ["api", 7] }, { repos: ["api"] }, `"repos" is a list, not a list of texts`],
    ["an object for a title", { title: { en: "x" } }, { title: "" }, `"title" is an object, not a text`],
    ["a text for started", { started: "yes" }, { started: undefined }, `"started" is a text, not true or false`],
    ["a list for its bases", { baseByRepo: ["main"] }, { baseByRepo: {} }, `"baseByRepo" is a list, not an object of texts`],
  ];

  it.each(CASES)("reads a card with %s as its stand-in, reports it once, and writes the file's value back until it is set", async (_name, bad, read, problem) => {
    const raw = { id: "c1", title: "Hand edited", body: "", column: "backlog", createdAt: "2026-01-01T00:00:00Z", repos: ["api"], baseByRepo: { api: "main" }, ...bad };
    const { board, reported } = await board_with([raw, good]);
    for (const [key, value] of Object.entries(read)) expect(board.tasks[0][key]).toEqual(value);
    expect(board.tasks[1]).toEqual(good);
    const title = typeof raw.title === "string" ? " “Hand edited”" : "";
    expect(reported).toEqual([[`${board_path}: card c1${title}: ${problem}. The board shows the card without it and keeps the file's value until the card is changed.`, "c1"]]);

    // Another card changes: the file keeps the hand-edited card exactly as it was.
    await f.store.boards.update_board("p1", (stored) => patch_card(stored, "c2", { column: "development" }));
    expect((await on_disk()).tasks).toEqual([raw, { ...good, column: "development" }]);
    // Read again, the problem is not reported twice.
    await f.store.boards.load_board("p1");
    expect(reported).toHaveLength(1);
  });

  it("writes a field set anew as set, and keeps the other held field as it was", async () => {
    const raw = { ...good, id: "c1", repos: "api", started: "yes" };
    const { board } = await board_with([raw]);
    await f.store.boards.update_board("p1", (stored) => patch_card(stored, "c1", { repos: ["api"] }));
    expect((await on_disk()).tasks).toEqual([{ ...raw, repos: ["api"] }]);
    expect(board.tasks[0].started).toBeUndefined();
  });

  it("leaves out an entry that is no card, and writes it back at its place", async () => {
    const { board, reported } = await board_with(["not a card", { ...good, id: 12 }, good]);
    expect(board.tasks.map((card) => card.id)).toEqual(["c2"]);
    expect(reported.map(([text]) => text)).toEqual([
      `${board_path}: entry 1 of "tasks" is no card: "(the file)" is a text, not an object. The board leaves it out and keeps it in the file.`,
      `${board_path}: entry 2 of "tasks" is no card: "id" is a number, not a text. The board leaves it out and keeps it in the file.`,
    ]);
    await f.store.boards.update_board("p1", (stored) => ({ ...stored, tasks: [...stored.tasks, { ...good, id: "c3" }] }));
    expect((await on_disk()).tasks).toEqual(["not a card", { ...good, id: 12 }, good, { ...good, id: "c3" }]);
  });

  it("reads a board whose own fields are of the wrong type without them, and keeps them in the file", async () => {
    const { board, reported } = await board_with([good], { dockOpen: "yes", assistant: { auto: 1, consumedEvents: 3 } });
    expect(board).toMatchObject({ tasks: [good], assistant: { consumedEvents: 3 } });
    expect(board).not.toHaveProperty("dockOpen");
    expect(board.assistant).not.toHaveProperty("auto");
    expect(reported.map(([text]) => text)).toEqual([
      `${board_path}: "assistant.auto" is a number, not true or false; "dockOpen" is a text, not true or false. The board reads it as unset and keeps the file's value until it is changed.`,
    ]);
    await f.store.boards.update_board("p1", (stored) => ({ ...stored, assistant: { ...stored.assistant, consumedEvents: 4 } }));
    expect(await on_disk()).toEqual({ version: 2, tasks: [good], dockOpen: "yes", assistant: { auto: 1, consumedEvents: 4 } });
  });
});

describe("values held aside, when another writer changed the board meanwhile", () => {
  /** A list `levels` deep: held aside past the limit. */
  const deep = (levels: number): unknown => JSON.parse("[".repeat(levels) + "]".repeat(levels));
  const held_card = { ...good, id: "c1", repos: "api", started: "yes", deep: deep(DEEPEST_VALUE + 20) };
  const file = { version: 2, tasks: ["not a card", held_card, good], dockOpen: "yes", assistant: { auto: 1, consumedEvents: 3 } };
  const raw_edit = (edit: (board: typeof file) => object) => async () => write_text(board_path, JSON.stringify(edit(structuredClone(file))));

  // What another writer does between the window's read and its write; what the file then holds.
  const OTHER_WRITERS: [string, () => Promise<unknown>, (board: typeof file) => object][] = [
    [
      "changed the card holding values aside, and filed a card",
      raw_edit((board) => ({ ...board, tasks: [board.tasks[0], { ...held_card, title: "Theirs" }, good, { ...good, id: "c3" }] })),
      (board) => ({ ...board, tasks: [board.tasks[0], { ...held_card, title: "Theirs", column: "development" }, good, { ...good, id: "c3" }] }),
    ],
    [
      "filed a card through its own store",
      () => new Boards(new StateRoot(f.root)).update_board("p1", (board) => ({ ...board, tasks: [...board.tasks, { ...good, id: "c3" }], boardWidth: 900 })),
      (board) => ({ ...board, tasks: [board.tasks[0], { ...held_card, column: "development" }, good, { ...good, id: "c3" }], boardWidth: 900 }),
    ],
    [
      "only put values the app holds aside: an entry that is no card, a deep key, a wrong type",
      raw_edit((board) => ({ ...board, tasks: [...board.tasks, 7], assistant: { ...board.assistant, auto: "on" }, x: deep(150) })),
      (board) => ({ ...board, tasks: [board.tasks[0], { ...held_card, column: "development" }, good, 7], assistant: { auto: "on", consumedEvents: 3 }, x: deep(150) }),
    ],
  ];

  it.each(OTHER_WRITERS)("another writer %s: the window's writes keep every value held aside", async (_name, other_writer, expected) => {
    await write_text(board_path, JSON.stringify(file));
    const stored = await f.store.boards.read_board("p1");
    const held = new HeldBoard("p1", stored.board, stored);
    held.connect(f.store.boards, () => undefined);
    await other_writer();

    await held.change(patch_card(held.board, "c1", { column: "development" }));
    expect(await on_disk()).toEqual(expected(file));
    // The board the window holds after the merge keeps them for its next write too.
    await held.change({ ...held.board, selected: "c2" });
    expect(await on_disk()).toEqual({ ...expected(file), selected: "c2" });
  });
});

describe("a project file with values of the wrong type", () => {
  let file = "";
  beforeEach(() => {
    file = path.join(f.root, "projects", "aaaa0001", "project.json");
  });

  it("reads repos given as an object as none, says so naming the file, and does not write the file", async () => {
    const stored = { name: "Shop", repos: { api: "/src/api" }, columns: [{ id: "qa", name: "QA", after: "review" }, "staging"] };
    await write_text(file, JSON.stringify(stored));
    const scan = await scan_projects(f.store.root);
    // As the app reads it; what it holds for writing back travels beside it, out of JSON's sight.
    expect(JSON.parse(JSON.stringify(scan.projects))).toEqual([{ id: "aaaa0001", name: "Shop", repos: [], columns: [{ id: "qa", name: "QA", after: "review" }] }]);
    expect(scan.problems).toEqual([
      `${file}: "repos" is an object, not a list of records. The project is read without it and the file is not written until that is mended.`,
      `${file}: "columns[1]" is a text, not an object. The project is read without it and the file keeps its value until the project is changed.`,
    ]);
    await expect(save_project(f.store.root, { ...scan.projects[0], name: "Store" })).rejects.toThrow(`${file}: "repos" is an object, not a list of records.`);
    expect(JSON.parse(await read_text(file))).toEqual(stored);
  });

  it("writes an entry it left out back at its place, and a field set anew as set", async () => {
    const stored = { name: "Shop", repos: [], columns: [{ id: "qa", name: "QA", after: "review" }, "staging"], env: "A=1" };
    await write_text(file, JSON.stringify(stored));
    const project = (await scan_projects(f.store.root)).projects[0];
    await save_project(f.store.root, { ...project, name: "Store" });
    expect(JSON.parse(await read_text(file))).toEqual({ ...stored, name: "Store" });
    await save_project(f.store.root, { ...project, env: { A: "1" } });
    expect(JSON.parse(await read_text(file)).env).toEqual({ A: "1" });
  });

  it("says which project.json cannot be read at all", async () => {
    await write_text(file, '{"name": ');
    const scan = await scan_projects(f.store.root);
    expect(scan.problems).toHaveLength(1);
    expect(scan.problems[0]).toMatch(new RegExp(`^${file.replaceAll("/", "\\/")} cannot be read: .*JSON.*\\. The project is left out until it can be\\.$`));
  });
});

describe("a state file whose frame the app cannot read is never written over", () => {
  const card = (id: string, title: string) => ({ ...good, id, title });
  const project_path = () => path.join(f.root, "projects", "p1", "project.json");
  const settings_path = () => path.join(f.root, "active.json");
  const cannot_parse = /JSON|Unexpected|Expected/;
  const not_written = `The file is not written over until that is mended.`;

  type Writer = [string, () => Promise<unknown>];
  const board_writers: Writer[] = [
    ["a filing (one load-change-save step)", () => f.store.boards.update_board("p1", (board) => ({ ...board, tasks: [...board.tasks, card("c9", "Filed")] }))],
    ["a new board saved whole", () => f.store.boards.save_board("p1", { version: 2, tasks: [card("c9", "Filed")] })],
    ["the assistant's session id", () => f.store.boards.save_assistant_session("p1", "claude", "s-1")],
    [
      "the window's held board",
      async () => {
        const stored = await f.store.boards.read_board("p1");
        const held = new HeldBoard("p1", stored.board, stored);
        held.connect(f.store.boards, () => undefined);
        await held.change({ ...held.board, tasks: [...held.board.tasks, card("c9", "Filed")] });
      },
    ],
  ];
  const project_writers: Writer[] = [["the project saved", () => save_project(f.store.root, { id: "p1", name: "Shop", repos: [{ name: "api", path: "/src/api", defaultBranch: "main" }] })]];
  const settings_writers: Writer[] = [
    ["a setter", () => f.store.settings.set_zoom(1.5)],
    ["the cap", () => f.store.settings.get_max_concurrent()],
  ];

  const CASES: [string, () => string, string, RegExp | string, Writer[]][] = [
    ["board.json whose tasks are an object", board_path_now, JSON.stringify({ version: 2, tasks: { c1: card("c1", "Keep me") } }), `"tasks" is an object, not a list. ${not_written}`, board_writers],
    ["board.json whose tasks are a text", board_path_now, JSON.stringify({ version: 2, tasks: "c1" }), `"tasks" is a text, not a list. ${not_written}`, board_writers],
    ["board.json whose assistant is a list", board_path_now, JSON.stringify({ version: 2, tasks: [card("c1", "Keep me")], assistant: ["s-0"] }), `"assistant" is a list, not an object. ${not_written}`, board_writers],
    ["board.json that is a list", board_path_now, JSON.stringify([card("c1", "Keep me")]), "not a JSON object", board_writers],
    ["board.json cut short", board_path_now, '{"version": 2, "tasks": [{"id": "c1"', cannot_parse, board_writers],
    ["project.json whose repos are an object", project_path, JSON.stringify({ name: "Shop", repos: { api: "/src/api" } }), `"repos" is an object, not a list of records. ${not_written}`, project_writers],
    ["project.json whose actions are a text", project_path, JSON.stringify({ name: "Shop", repos: [], actions: "Deploy" }), `"actions" is a text, not a list of records. ${not_written}`, project_writers],
    ["project.json whose columns are an object", project_path, JSON.stringify({ name: "Shop", repos: [], columns: { qa: "QA" } }), `"columns" is an object, not a list of records. ${not_written}`, project_writers],
    ["project.json cut short", project_path, '{"name": "Shop", "repos": [', cannot_parse, project_writers],
    ["active.json that is a list", settings_path, JSON.stringify(["p1"]), "not a JSON object", settings_writers],
    ["active.json cut short", settings_path, '{"zoom": 1.2', cannot_parse, settings_writers],
  ];
  const each = CASES.flatMap(([name, file, text, reason, writers]) => writers.map(([writer, write]) => [name, writer, file, text, reason, write] as const));

  it.each(each)("%s: %s is refused with the reason, and the file stays byte for byte", async (_name, _writer, file, text, reason, write) => {
    await write_text(file(), text);
    const refusal = await write().then(
      () => "written",
      (error: Error) => error.message,
    );
    if (typeof reason === "string") expect(refusal).toContain(reason);
    else expect(refusal).toMatch(reason);
    expect(await read_text(file())).toBe(text);
  });

  it("reads a board whose tasks are an object as empty, and says the file is not written", async () => {
    const { board, reported } = await board_with([], { tasks: { c1: card("c1", "Keep me") } });
    expect(board.tasks).toEqual([]);
    expect(reported.map(([text]) => text)).toEqual([`${board_path}: "tasks" is an object, not a list. The board reads it as unset and does not write the file until that is mended.`]);
  });
});

describe("a value nested deep in a state file", () => {
  /** A list `levels` deep, as compact text: "[[[]]]" for 3. */
  const nested = (levels: number) => "[".repeat(levels) + "]".repeat(levels);
  const card_text = (extra: string) => `{"id":"c1","title":"Deep","body":"","column":"backlog","createdAt":"2026-01-01T00:00:00Z","repos":["api"],"baseByRepo":{"api":"main"}${extra}}`;
  const filed = (board: Board): Board => ({ ...board, tasks: [...board.tasks, { ...good, id: "c9" }] });

  const DEPTHS: [string, number, boolean][] = [
    ["just under the limit", DEEPEST_VALUE, true],
    ["just over the limit", DEEPEST_VALUE + 1, false],
    ["50,000 lists deep", 50_000, false],
  ];

  it.each(DEPTHS)("a card's unknown key %s: the board opens, files, and keeps the value in the file", async (_name, levels, read) => {
    await write_text(board_path, `{"version":2,"tasks":[${card_text(`,"deep":${nested(levels)}`)},${JSON.stringify(good)}]}`);
    const reported: string[] = [];
    f.store.boards.report_problem = (text) => reported.push(text);

    const board = await f.store.boards.load_board("p1");
    expect(board.tasks.map((card) => card.id)).toEqual(["c1", "c2"]);
    expect("deep" in board.tasks[0]).toBe(read);
    expect(reported).toEqual(read ? [] : [`${board_path}: card c1 “Deep”: "deep" nests deeper than ${DEEPEST_VALUE} levels. The board shows the card without it and keeps the file's value until the card is changed.`]);

    await f.store.boards.update_board("p1", filed);
    const text = await read_text(board_path);
    expect(text).toContain(read ? JSON.stringify(JSON.parse(nested(levels)), null, 2).split("\n").join("\n      ") : `"deep": ${nested(levels)}`);
    expect(JSON.parse(text).tasks.map((card: Task) => card.id)).toEqual(["c1", "c2", "c9"]);
  });

  it("an entry of the cards that is no card and nests deep is left out and written back", async () => {
    await write_text(board_path, `{"version":2,"tasks":[${nested(50_000)},${JSON.stringify(good)}]}`);
    const board = await f.store.boards.load_board("p1");
    expect(board.tasks.map((card) => card.id)).toEqual(["c2"]);
    await f.store.boards.update_board("p1", filed);
    const text = await read_text(board_path);
    expect(text).toContain(`"tasks": [\n    ${nested(50_000)},\n`);
    expect(JSON.parse(text).tasks.slice(1).map((card: Task) => card.id)).toEqual(["c2", "c9"]);
  });

  it("a project's unknown key 50,000 lists deep: the project is listed, saved, and keeps it", async () => {
    const file = path.join(f.root, "projects", "aaaa0001", "project.json");
    await write_text(file, `{"name":"Shop","repos":[],"deep":${nested(50_000)}}`);
    const scan = await scan_projects(f.store.root);
    expect(scan.projects.map((project) => project.name)).toEqual(["Shop"]);
    expect(scan.problems).toEqual([`${file}: "deep" nests deeper than ${DEEPEST_VALUE} levels. The project is read without it and the file keeps its value until the project is changed.`]);
    await save_project(f.store.root, { ...scan.projects[0], name: "Store" });
    expect(await read_text(file)).toBe(`{\n  "name": "Store",\n  "repos": [],\n  "deep": ${nested(50_000)}\n}\n`);
  });

  it("flat_json writes what JSON.stringify writes, without white space", () => {
    const value = { a: [1, "two", null, true, { b: {}, c: [] }], "quote\"d": "x\ny", n: -1.5e-7, u: undefined };
    expect(flat_json(value)).toBe(JSON.stringify(value));
  });
});
