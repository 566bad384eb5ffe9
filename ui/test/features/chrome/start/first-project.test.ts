import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { AppController } from "../../../../src/features/chrome/app-controller";
import { add_project, initialise_picked, new_project, start_first_project } from "../../../../src/features/chrome/start/first-project";
import { INTRODUCTION } from "../../../../src/features/chrome/start/introduction";
import { quiet_backend } from "../../../../pages-test/quiet-backend";
import { read_text, use_fixture } from "../../../fixture";
import { git, make_repo } from "../../../git-backend";

const f = use_fixture();
let app: AppController;
let picked: string | null;
let introduced: string[];

const settings = async () => JSON.parse(await read_text(path.join(f.root, "active.json")));
const board_of = async (id: string) => JSON.parse(await read_text(path.join(f.root, "projects", id, "board.json")));
const error_texts = () => app.snapshot().errors.lines.map((line) => line.text);

beforeEach(() => {
  Object.assign(f.bridge.commands, quiet_backend());
  f.bridge.commands.git_run = (args) => git(args.dir, ["-c", "user.name=T", "-c", "user.email=t@example.com", ...args.args]);
  f.bridge.commands["plugin:dialog|open"] = () => picked;
  app = new AppController(f.store);
  introduced = [];
  app.extensions = { ...app.extensions, introduce_assistant: (project, text) => void introduced.push(`${project.name}: ${text}`) };
});
afterEach(async () => {
  app.board.open_session()?.dispose();
  await app.board.log_handlers_idle();
});

describe("projects from the start screen and New project", () => {
  it("the first project ever is the only tab, opened with the assistant's introduction; the next one has none", async () => {
    const shop = await make_repo(path.join(f.home, "code", "shop"));
    await start_first_project(app, { name: "shop", path: shop, defaultBranch: "main" });
    const first = app.board.snapshot().project!;
    expect(first.name).toBe("shop");
    expect(await settings()).toMatchObject({ introduced: true, activeProjectId: first.id, openProjectIds: [first.id] });
    expect(introduced).toEqual([`shop: ${INTRODUCTION}`]);
    expect(await board_of(first.id)).toMatchObject({ version: 2, tasks: [], dockOpen: true });

    const docs = await make_repo(path.join(f.home, "code", "docs"));
    await add_project(app, { ok: true, repo: docs, base: "main" });
    const second = app.board.snapshot().project!;
    expect(second.name).toBe("docs");
    expect(app.snapshot().open_tabs).toEqual([first.id, second.id]);
    expect(introduced).toHaveLength(1);
    expect((await board_of(second.id)).dockOpen).toBeUndefined();
  });

  it("a project that cannot be written leaves the introduction due", async () => {
    f.bridge.fail = (cmd, args) => (cmd === "plugin:fs|replace_text_file" && String(args.path).endsWith("project.json") ? "read-only file system" : undefined);
    await expect(start_first_project(app, { name: "shop", path: "/srv/shop", defaultBranch: "main" })).rejects.toThrow("read-only file system");
    f.bridge.fail = () => undefined;
    expect(await f.store.settings.take_introduction()).toBe(true);
  });

  it.each([
    ["no folder chosen", async () => null, [], undefined],
    ["a missing folder", async () => path.join(f.home, "missing"), ["No such directory."], undefined],
    [
      "a plain folder",
      async () => {
        await fsp.mkdir(path.join(f.home, "plain"));
        return path.join(f.home, "plain");
      },
      [],
      { problem: "Not a git repository.", fix: "git init && git commit --allow-empty -m init" },
    ],
  ])("New project with %s", async (_name, choose, errors, offer) => {
    picked = await choose();
    await new_project(app);
    expect(error_texts()).toEqual(errors);
    expect(app.snapshot().initialise_notice).toEqual(offer && { path: picked, ...offer });
    expect(app.board.snapshot().projects).toEqual([]);
  });

  it("New project says when git cannot read the folder", async () => {
    picked = "/srv/shop";
    f.bridge.commands.git_run = () => {
      throw "git: No such file or directory (os error 2)";
    };
    await new_project(app);
    expect(error_texts()).toEqual(["Could not read /srv/shop as a git repo: git: No such file or directory (os error 2)"]);
  });

  it("initialising a picked folder makes it a project in a new tab", async () => {
    const folder = path.join(f.home, "fresh");
    await fsp.mkdir(folder);
    await initialise_picked(app, { path: folder, problem: "Not a git repository.", fix: "git init && git commit --allow-empty -m init" });
    expect(app.snapshot().initialise_notice).toBeUndefined();
    expect(app.board.snapshot().project).toMatchObject({ name: "fresh", repos: [{ name: "fresh", path: folder }] });
    expect(app.snapshot().open_tabs).toHaveLength(1);
    expect(git(folder, ["log", "--format=%s"]).stdout).toBe("init\n");
  });
});
