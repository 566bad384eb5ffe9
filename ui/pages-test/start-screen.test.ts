import { mkdir, readdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, afterEach, describe, expect, test } from "vitest";
import { git, make_repo } from "../test/git-backend";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { read_json, state_path } from "./state-root";

afterAll(close_browser);
let backend: FakeBackend;
afterEach(() => backend?.close());

/** The page with no project, git answered by the real git. */
async function open_start() {
  backend = await open_page("index.html", { git_run: (args) => git(args.dir, args.args) });
  await backend.ready;
  await expect_drawn(backend.page.locator(".start h1"));
  return backend.page;
}

const result_line = (page: FakeBackend["page"]) =>
  page.evaluate(() => {
    const line = document.querySelector(".start .repo");
    return line ? { kind: line.className, text: line.textContent } : null;
  });
const use_enabled = (page: FakeBackend["page"]) => page.getByRole("button", { name: "Use this repo" }).isEnabled();
const checked_folders = () =>
  backend.calls.filter((call) => call.cmd === "git_run" && call.args.args.join(" ") === "rev-parse --show-toplevel").map((call) => call.args.dir);
const projects = async () => readdir(state_path(backend.home, "projects")).catch(() => []);

describe("start screen", () => {
  test("checks what is typed once the typing pauses, and shows each answer", async () => {
    const page = await open_start();
    expect(await page.locator(".start h1").textContent()).toBe("Varnok");
    expect(await page.getByPlaceholder("~/code/some-repo").getAttribute("spellcheck")).toBe("false");
    const repo = await make_repo(join(backend.home, "code", "shop"));
    const field = page.getByLabel("Repository");
    await field.pressSequentially("~/code/sh");
    await field.fill("~/code/shop");
    await expect.poll(() => result_line(page)).toEqual({ kind: "repo ok", text: `${repo} · branches from main` });
    // Typing runs the check only when it pauses; a machine slow enough to pause between keys may
    // check a folder on the way, but a check per key would check home for "~" and again for "~/".
    const checked = checked_folders();
    expect(checked.at(-1)).toBe(repo);
    expect(new Set(checked).size).toBe(checked.length);
    for (const folder of checked) expect(repo.startsWith(folder)).toBe(true);
    expect(await use_enabled(page)).toBe(true);

    await field.fill(join(backend.home, "missing"));
    // The answer for the previous text is not this text's: until this one's arrives, none is shown.
    expect(await result_line(page)).toBe(null);
    expect(await use_enabled(page)).toBe(false);
    await expect.poll(() => result_line(page)).toEqual({ kind: "repo problem", text: "No such directory." });
    expect(await use_enabled(page)).toBe(false);

    await field.fill("  ");
    expect(await result_line(page)).toBe(null);
    expect(await projects()).toEqual([]);
  });

  test("a press right after the path changed makes no project of the path checked before", async () => {
    const page = await open_start();
    const shop = await make_repo(join(backend.home, "code", "shop"));
    const docs = await make_repo(join(backend.home, "code", "docs"));
    const field = page.getByLabel("Repository");
    await field.fill(shop);
    await expect.poll(() => use_enabled(page)).toBe(true);
    await field.fill(docs);
    await page.evaluate(() => Array.from(document.querySelectorAll<HTMLButtonElement>(".start button")).find((b) => b.textContent === "Use this repo")!.click());
    await expect.poll(() => result_line(page)).toEqual({ kind: "repo ok", text: `${docs} · branches from main` });
    expect(await projects()).toEqual([]);
    await page.getByRole("button", { name: "Use this repo" }).click();
    await expect.poll(() => page.locator(".project-tab.on .name").textContent()).toBe("docs");
  });

  test("initialises a plain folder and shows the branch git chose", async () => {
    const page = await open_start();
    // This machine's git identity, whatever it is, is not the test's to rely on.
    backend.handlers.git_run = (args) => git(args.dir, ["-c", "user.name=T", "-c", "user.email=t@example.com", ...args.args]);
    const folder = join(backend.home, "fresh");
    await mkdir(folder);
    await page.getByLabel("Repository").fill(folder);
    await expect.poll(() => result_line(page)).toEqual({
      kind: "repo problem",
      text: "Not a git repository.git init && git commit --allow-empty -m initInitialise it",
    });
    await page.getByRole("button", { name: "Initialise it" }).click();
    await expect.poll(() => result_line(page)).toMatchObject({ kind: "repo ok" });
    const base = git(folder, ["symbolic-ref", "--short", "HEAD"]).stdout.trim();
    expect(await result_line(page)).toEqual({ kind: "repo ok", text: `${folder} · branches from ${base}` });
    expect(git(folder, ["log", "--format=%s"]).stdout).toBe("init\n");
  });

  test("an initialise that git refuses for want of an identity keeps its button for the next try", async () => {
    const page = await open_start();
    const with_identity = (args: Record<string, any>) => git(args.dir, ["-c", "user.name=T", "-c", "user.email=t@example.com", ...args.args]);
    backend.handlers.git_run = (args) =>
      args.args[0] === "commit" ? { code: 128, stdout: "", stderr: "Author identity unknown\n\n*** Please tell me who you are.\n" } : with_identity(args);
    const folder = join(backend.home, "fresh");
    await mkdir(folder);
    await page.getByLabel("Repository").fill(folder);
    await page.getByRole("button", { name: "Initialise it" }).click();
    await expect.poll(() => page.locator(".start .repo span").textContent()).toBe(
      "git has no user.name or user.email, so it cannot commit. Set both and press Initialise again.",
    );
    await expect_drawn(page.getByRole("button", { name: "Initialise it" }));
    backend.handlers.git_run = with_identity;
    await page.getByRole("button", { name: "Initialise it" }).click();
    await expect.poll(() => result_line(page)).toMatchObject({ kind: "repo ok" });
  });

  test("makes the first project of a repository once, however often the button is pressed", async () => {
    const page = await open_start();
    const repo = await make_repo(join(backend.home, "code", "shop"));
    await page.getByLabel("Repository").fill(repo);
    await expect.poll(() => use_enabled(page)).toBe(true);
    await page.evaluate(() => {
      const button = Array.from(document.querySelectorAll<HTMLButtonElement>(".start button")).find((b) => b.textContent === "Use this repo")!;
      button.click();
      button.click();
    });
    await expect.poll(() => page.locator(".project-tab.on .name").textContent()).toBe("shop");
    const made = await projects();
    expect(made).toHaveLength(1);
    const settings = await read_json(state_path(backend.home, "active.json"));
    expect(settings).toMatchObject({ activeProjectId: made[0], openProjectIds: [made[0]], introduced: true });
    expect(await read_json(state_path(backend.home, "projects", made[0], "project.json"))).toEqual({
      name: "shop",
      repos: [{ name: "shop", path: repo, defaultBranch: "main" }],
    });
    // The first project ever opens the assistant's dock with its introduction.
    await expect.poll(async () => (await read_json(state_path(backend.home, "projects", made[0], "board.json"))).dockOpen).toBe(true);
    expect(backend.calls.filter((call) => call.cmd === "plugin:window|set_title").at(-1)?.args).toEqual({ title: "Varnok — shop" });
  });

  test("a project that cannot be made is said in the result line, and the introduction stays due", async () => {
    const page = await open_start();
    const repo = await make_repo(join(backend.home, "code", "shop"));
    backend.machine.fail = (cmd, args) => (cmd === "plugin:fs|replace_text_file" && String(args.path).endsWith("project.json") ? "read-only file system" : undefined);
    await page.getByLabel("Repository").fill(repo);
    await expect.poll(() => use_enabled(page)).toBe(true);
    await page.getByRole("button", { name: "Use this repo" }).click();
    await expect.poll(() => result_line(page)).toEqual({ kind: "repo problem", text: "Could not create the project: read-only file system" });
    expect((await read_json(state_path(backend.home, "active.json")).catch(() => ({}))).introduced).toBeUndefined();
    expect(await page.locator(".start").count()).toBe(1);
  });
});
