import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import type { WindowLabel } from "./fs-scopes";
import { use_fixture, write_text } from "./fixture";

/** The Node bridge refuses what the application's shell refuses, with the shell's texts. */
const f = use_fixture();

beforeEach(async () => {
  await write_text(path.join(f.root, "projects/p1/board.json"), "{}");
  await write_text(path.join(f.home, "outside/x.txt"), "x");
  await write_text(path.join(f.home, ".claude.json"), "{}");
  await fsp.symlink(path.join(f.home, "outside"), path.join(f.root, "projects/p1/escape"));
  await fsp.symlink(path.join(f.root, "projects"), path.join(f.root, "alias"));
  await fsp.symlink("/", path.join(f.home, "to-root"));
});

/** Runs a command as a window; answers "ok" or the error text. */
async function attempt(window: WindowLabel, cmd: string, args: Record<string, unknown>): Promise<string> {
  f.bridge.window = window;
  try {
    await f.bridge.invoke(cmd, args);
    return "ok";
  } catch (error) {
    return String(error);
  }
}

const ACL = (cmd: string) => `Command ${cmd} not allowed by ACL`;
const under = (where: "root" | "home", relative: string) => path.join(where === "root" ? f.root : f.home, relative);

describe("file scopes", () => {
  it.each([
    ["a file under the state root", "main", "plugin:fs|read_text_file", "root", "projects/p1/board.json", "ok"],
    ["a file outside it", "main", "plugin:fs|read_text_file", "home", "outside/x.txt", "forbidden"],
    ["a way out through ..", "main", "plugin:fs|read_text_file", "root", "../outside/x.txt", "forbidden"],
    ["a link inside that leads out", "main", "plugin:fs|read_text_file", "root", "projects/p1/escape/x.txt", "forbidden"],
    ["a link inside that stays in", "main", "plugin:fs|write_text_file", "root", "alias/p1/new.json", "ok"],
    ["removing the link that leads out (the link itself)", "main", "plugin:fs|remove", "root", "projects/p1/escape", "ok"],
    ["reading an agent's configuration", "main", "plugin:fs|read_text_file", "home", ".claude.json", "ok"],
    ["writing an agent's configuration", "main", "plugin:fs|write_text_file", "home", ".claude.json", "forbidden"],
    ["the panel writing a card's scratch folder", "panel", "plugin:fs|write_file", "root", "projects/p1/work/c1/_scratch/a.png", "ok"],
    ["the panel writing a board", "panel", "plugin:fs|write_file", "root", "projects/p1/board.json", "forbidden"],
    ["the panel reading", "panel", "plugin:fs|read_text_file", "root", "projects/p1/work/c1/_scratch/a.png", ACL("plugin:fs|read_text_file")],
  ] as const)("%s", async (_, window, cmd, where, relative, answer) => {
    if (window === "panel") await fsp.mkdir(under("root", "projects/p1/work/c1/_scratch"), { recursive: true });
    const file = under(where, relative);
    const got = await attempt(window, cmd, { path: file, data: cmd === "plugin:fs|write_file" ? [1] : "{}", options: {} });
    expect(got).toBe(answer === "forbidden" ? `forbidden path: ${file}` : answer);
  });

  it("refuses a relative path, and the panel's application commands beyond its own", async () => {
    expect(await attempt("main", "plugin:fs|exists", { path: "projects" })).toBe("forbidden path: projects");
    expect(await attempt("panel", "git_run", { dir: f.root, args: ["status"] })).toBe(ACL("git_run"));
  });
});

describe("grants", () => {
  it.each([
    ["a directory of the user's", "main", "outside", "ok"],
    ["a link to the file system's root", "main", "to-root", "too wide a directory to allow: <path>"],
    ["the home directory", "main", ".", "too wide a directory to allow: <path>"],
    ["a missing directory", "main", "missing", "not a directory: <path>"],
    ["a directory, from the panel", "panel", "outside", ACL("allow_dir")],
  ] as const)("allow_dir of %s", async (_, window, relative, answer) => {
    const dir = relative === "." ? f.home : under("home", relative);
    expect(await attempt(window, "allow_dir", { path: dir })).toBe(answer.replace("<path>", dir));
    const reach = await attempt("main", "plugin:fs|read_text_file", { path: path.join(f.home, "outside/x.txt") });
    expect(reach).toBe(answer === "ok" ? "ok" : `forbidden path: ${path.join(f.home, "outside/x.txt")}`);
  });

  it("admits the state root that varnok_home names, to the panel only its scratch folders", async () => {
    const elsewhere = path.join(f.home, "outside");
    f.bridge.commands.varnok_home = () => elsewhere;
    expect(await attempt("main", "varnok_home", {})).toBe("ok");
    expect(await attempt("main", "plugin:fs|read_text_file", { path: path.join(elsewhere, "x.txt") })).toBe("ok");
    const scratch = path.join(elsewhere, "projects/p1/work/c1/_scratch");
    await fsp.mkdir(scratch, { recursive: true });
    expect(await attempt("panel", "plugin:fs|write_file", { path: path.join(scratch, "a.png"), data: [1], options: {} })).toBe("ok");
    expect(await attempt("panel", "plugin:fs|write_file", { path: path.join(elsewhere, "y"), data: [1], options: {} })).toBe(
      `forbidden path: ${path.join(elsewhere, "y")}`,
    );
  });
});
