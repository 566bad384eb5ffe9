import { mkdir, readFile, rm, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, test } from "vitest";
import type { Project } from "../src/store/projects";
import { git, make_repo } from "../test/git-backend";
import { card, write_board } from "./board-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend, type Handler } from "./fake-backend";

afterAll(close_browser);

// Initialising a folder commits, which needs an identity whatever the machine's configuration holds.
beforeAll(() => {
  Object.assign(process.env, { GIT_AUTHOR_NAME: "T", GIT_AUTHOR_EMAIL: "t@example.com", GIT_COMMITTER_NAME: "T", GIT_COMMITTER_EMAIL: "t@example.com" });
});

const ID = "0c0f0000";
const shots = join(dist, "..", "shots");

/** "Shop" on the real repository "api" with a column "On test" that holds a card, and a Deploy action. */
function shop(home: string): Project {
  return {
    id: ID,
    name: "Shop",
    repos: [{ name: "api", path: join(home, "code", "api"), defaultBranch: "main" }],
    columns: [{ id: "on-test", name: "On test", after: "review" }],
    actions: [{ name: "Deploy", merge: "test" }],
    reviewRuns: "Gone",
  };
}

interface Sheet {
  backend: FakeBackend;
  /** The folders the next folder pickers answer, in order; none left answers a closed picker. */
  picks: string[];
}

/** The board of Shop with its configuration sheet open; git runs for real, the folder picker answers `picks`. */
async function open_sheet(handlers: Record<string, Handler> = {}, prepare?: (home: string) => Promise<void>): Promise<Sheet> {
  const picks: string[] = [];
  const backend = await open_page(
    "index.html",
    {
      git_run: (args) => git(args.dir, args.args),
      "plugin:dialog|open": () => picks.shift() ?? null,
      ...handlers,
    },
    async (home) => {
      await make_repo(join(home, "code", "api"));
      await write_board(home, shop(home), [card("a0000001", "Check the login", { column: "on-test" })]);
      await prepare?.(home);
    },
  );
  await backend.page.setViewportSize({ width: 1300, height: 860 });
  await backend.ready;
  await backend.page.locator(".cog").click();
  await backend.page.locator(".sheet.config").waitFor();
  return { backend, picks };
}

async function stored_project(backend: FakeBackend): Promise<Record<string, unknown>> {
  return JSON.parse(await readFile(join(backend.home, ".varnok/projects", ID, "project.json"), "utf8"));
}

/** Waits for what git answers the page, which a machine busy with other builds slows down. */
const eventually = <T>(read: () => Promise<T> | T) => expect.poll(read, { timeout: 20_000 });

const tab = (backend: FakeBackend, key: string) => backend.page.locator(`.config-tab-${key}`);

describe("the configuration sheet", () => {
  test("the Project tab: the header, the name and pattern refusals, the preview and the tab's mark", async () => {
    const { backend } = await open_sheet();
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    expect(await sheet.locator(".sheet-where").textContent()).toBe(`~/.varnok/projects/${ID}/project.json`);
    expect(await sheet.locator(".config-tabs button").allTextContents()).toEqual(["Project", "Repos", "Columns", "Actions", "Agent"]);
    expect(await sheet.locator(".config-note").first().textContent()).toMatch(/^Empty, so a ticket key is a label/);
    const save = sheet.locator("button.primary");
    await expect_drawn(sheet.locator(".config-name"));
    await expect_drawn(save);

    await sheet.locator(".config-ticket").fill("feature/x");
    expect(await sheet.locator(".config-problem").textContent()).toBe("The pattern has to contain {key}, or every ticket would name the same branch.");
    expect(await tab(backend, "project").getAttribute("title")).toBe("The ticket branch pattern is broken.");
    expect(await tab(backend, "project").locator(".tab-problem").count()).toBe(1);
    expect(await save.isDisabled()).toBe(true);

    await sheet.locator(".config-name").fill(" ");
    expect(await tab(backend, "project").getAttribute("title")).toBe("The project needs a name.");

    await sheet.locator(".config-name").fill("Store");
    await sheet.locator(".config-ticket").fill(" feature/{key} ");
    expect(await sheet.locator(".ticket-branch").textContent()).toBe("feature/KAN-418");
    expect(await sheet.locator(".config-head-note").nth(1).textContent()).toBe("{key} is the ticket key");
    expect(await tab(backend, "project").locator(".tab-problem").count()).toBe(0);
    expect(await save.isDisabled()).toBe(false);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("the Repos tab: a subfolder, a second checkout, a plain folder initialised, removals", { timeout: 120_000 }, async () => {
    const { backend, picks } = await open_sheet();
    const { page, home } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "repos").click();
    const problem = sheet.locator(".repo-problem");
    await mkdir(join(home, "code", "api", "src"));
    await make_repo(join(home, "elsewhere", "api"));
    await mkdir(join(home, "code", "web"));
    picks.push(join(home, "code", "api", "src"), join(home, "elsewhere", "api"), join(home, "code", "web"));

    await sheet.locator(".add-button", { hasText: "Add repo…" }).click();
    await eventually(() => problem.textContent()).toBe("Already registered on this project.");
    await sheet.locator(".add-button", { hasText: "Add repo…" }).click();
    await eventually(() => problem.textContent()).toBe("Another repo is already called “api”.");
    await sheet.locator(".add-button", { hasText: "Add repo…" }).click();
    await eventually(() => problem.textContent()).toBe("Not a git repository.Initialise it");
    await problem.locator(".repo-init").click();
    await eventually(() => sheet.locator(".repo-name").allTextContents()).toEqual(["api", "web"]);
    expect(await problem.count()).toBe(0);
    expect(git(join(home, "code", "web"), ["log", "--format=%s"]).stdout).toBe("init\n");
    // No .claude.json: Claude Code trusts no folder yet.
    await eventually(() => sheet.locator(".repo-row .config-note").count()).toBe(2);

    await sheet.locator('.repo-row[data-repo="api"] .repo-setup input').fill("  npm ci ");
    for (const _repo of ["api", "web"]) await sheet.locator(".repo-row .row-remove").first().click();
    await eventually(() => tab(backend, "repos").getAttribute("title")).toBe("The project needs a repo.");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(true);
    await backend.close();
  });

  test("a folder dropped from a file manager on the Repos tab is added as if picked; other drags add nothing", { timeout: 120_000 }, async () => {
    // The shell answers the paths of the drop; the page itself is shown none.
    const drops: string[][] = [];
    const { backend } = await open_sheet({ "plugin:window|dropped_paths": () => drops.shift() ?? [] });
    const { page, home } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "repos").click();
    await make_repo(join(home, "code", "web"));
    const drop = async (type: string) => {
      const carried = await page.evaluateHandle((type) => {
        const data = new DataTransfer();
        data.setData(type, "file:///hidden-by-the-shell");
        return data;
      }, type);
      const target = sheet.locator(".config-note").last();
      await target.dispatchEvent("dragover", { dataTransfer: carried });
      await target.dispatchEvent("drop", { dataTransfer: carried });
    };

    drops.push([join(home, "code", "web")]);
    await drop("text/plain");
    await drop("text/uri-list");
    await eventually(() => sheet.locator(".repo-name").allTextContents()).toEqual(["api", "web"]);
    await backend.close();
  });

  test("a repo whose folder went is marked not found, and Browse repoints it with the branch found there", { timeout: 120_000 }, async () => {
    // Claude Code trusts the new place only.
    const trust = (home: string) =>
      writeFile(join(home, ".claude.json"), JSON.stringify({ projects: { [join(home, "moved", "api")]: { hasTrustDialogAccepted: true } } }));
    const { backend, picks } = await open_sheet({}, trust);
    const { page, home } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "repos").click();
    const moved = await make_repo(join(home, "moved", "api"));
    git(moved, ["branch", "-m", "main", "trunk"]);
    // The repo's folder goes from under the sheet; the next check of the list marks it.
    await rm(join(home, "code", "api"), { recursive: true });
    await sheet.locator('.repo-row[data-repo="api"] .repo-setup input').fill("x");
    await eventually(() => sheet.locator(".repo-path").textContent()).toBe(`${join(home, "code", "api")} not found`);
    expect(await sheet.locator(".repo-row .config-problem").textContent()).toBe("Path moved or deleted. Tasks that name api cannot start until it is repointed.");

    picks.push(moved);
    await sheet.locator(".repo-browse").click();
    await eventually(() => sheet.locator(".repo-path").textContent()).toBe(moved);
    expect(await sheet.locator(".repo-branch").inputValue()).toBe("trunk");
    expect(await sheet.locator(".repo-row .config-note").count()).toBe(0);
    await backend.close();
  });

  test("the Columns tab: a column with a card stays, a blank label blocks Save, new ids, a missing arrival action", async () => {
    const { backend } = await open_sheet();
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "columns").click();
    const held = sheet.locator('.column-row[data-column="on-test"]');
    expect(await held.locator(".row-remove").isDisabled()).toBe(true);
    expect(await held.locator(".row-remove").getAttribute("title")).toBe("1 card is in On test. Move it out first.");
    await held.locator(".column-name").fill("QA");
    expect(await held.locator(".column-id").textContent()).toBe("on-test");
    expect(await sheet.locator('.built-in-row[data-column="review"] .missing-action').textContent()).toBe(
      " This project has no action called “Gone”, so nothing runs. Pick one, or add it back on the Actions tab.",
    );

    await sheet.locator('[data-slot="approved"] .add-button').click();
    const added = sheet.locator('[data-slot="approved"] .column-name');
    await expect.poll(() => added.evaluate((field) => field === document.activeElement)).toBe(true);
    expect(await sheet.locator(".column-list + .config-problem").count()).toBe(0);
    expect(await tab(backend, "columns").getAttribute("title")).toBe("A column is missing its label.");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(true);
    await page.keyboard.press("Tab");
    await expect_drawn(sheet.locator(".column-list + .config-problem"));
    expect(await sheet.locator(".column-list + .config-problem").textContent()).toBe("A column needs a label to draw a header with.");
    await sheet.locator('[data-slot="approved"] .column-name').fill("Review");
    expect(await sheet.locator('[data-slot="approved"] .column-row').getAttribute("data-column")).toBe("review-2");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(false);

    await sheet.locator('.built-in-row[data-column="review"] select').selectOption("Deploy");
    expect(await sheet.locator(".missing-action").count()).toBe(0);
    await backend.close();
  });

  test("dragging a column from after Review into the slot after Approved", async () => {
    const { backend } = await open_sheet();
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "columns").click();
    await sheet.locator('[data-slot="approved"] .add-button').click();
    await sheet.locator('[data-slot="approved"] .column-name').fill("In PR");
    await sheet.locator('.column-row[data-column="on-test"] .drag-handle').dragTo(sheet.locator('.column-row[data-column="in-pr"]'), { targetPosition: { x: 40, y: 4 } });
    await eventually(() => sheet.locator('[data-slot="approved"] .column-row').evaluateAll((rows) => rows.map((row) => row.getAttribute("data-column")))).toEqual([
      "on-test",
      "in-pr",
    ]);
    expect(await sheet.locator('[data-slot="review"] .column-row').count()).toBe(0);
    await backend.close();
  });

  test("the Actions tab: a new action is unfinished until named and aimed, and a bad environment line blocks Save", async () => {
    const { backend } = await open_sheet();
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    await tab(backend, "actions").click();
    await sheet.locator(".add-button", { hasText: "Add action…" }).click();
    const open = sheet.locator(".action-row.open");
    expect(await sheet.locator(".config-foot-note").textContent()).toBe(" 1 action is unfinished.");
    expect(await tab(backend, "actions").getAttribute("title")).toBe("1 action is unfinished.");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(true);

    await open.locator(".kind-switch button", { hasText: "command" }).click();
    await open.locator(".action-name-field").fill("Run it");
    await open.locator(".line-field").fill("make $target");
    await open.locator(".add-button", { hasText: "Add a parameter…" }).click();
    await open.locator(".param-name").fill(" target ");
    expect(await open.locator(".param-name").inputValue()).toBe("target");
    expect(await open.locator(".param-ref").allTextContents()).toEqual(["$target"]);
    expect(await open.locator(".action-block .config-note").allTextContents()).toEqual([
      "A parameter with no default stops a column's arrival from running this. Somebody has to press the button and type it.",
    ]);
    await open.locator(".action-done").click();
    expect(await sheet.locator(".action-row.closed").nth(1).locator(".where-shown").textContent()).toBe("all columns");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(false);

    await sheet.locator(".env-field").fill("GOOD=1\nnot a line");
    expect(await sheet.locator(".env-field + .config-problem").textContent()).toBe("“not a line” is not NAME=value, so it would set nothing.");
    expect(await tab(backend, "actions").getAttribute("title")).toBe("A variable is not NAME=value.");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(true);
    await mkdir(shots, { recursive: true });
    await page.screenshot({ path: join(shots, "config-actions.png") });
    await backend.close();
  });

  test("Save writes project.json, the board draws the new column and the title the new name; Cancel, Escape and the backdrop drop the edits", async () => {
    const { backend } = await open_sheet();
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    const before = await stored_project(backend);
    for (const leave of [() => sheet.locator(".sheet-foot button", { hasText: "Cancel" }).click(), () => page.keyboard.press("Escape"), () => page.mouse.click(5, 850)]) {
      await sheet.locator(".config-name").fill("Dropped");
      await leave();
      await eventually(() => sheet.count()).toBe(0);
      await page.locator(".cog").click();
      expect(await sheet.locator(".config-name").inputValue()).toBe("Shop");
    }
    expect(await stored_project(backend)).toEqual(before);

    await sheet.locator(".config-name").fill(" Store ");
    await tab(backend, "columns").click();
    await sheet.locator('[data-slot="review"] .add-button').click();
    await sheet.locator('[data-slot="review"] .column-name').last().fill(" Staging ");
    await tab(backend, "agent").click();
    await sheet.locator(".allow-text").fill("mcp__jira__*\n\n  mcp__x  ");
    expect(await sheet.locator(".line-numbers span").allTextContents()).toEqual(["1", "2", "3"]);
    await sheet.locator("button.primary").click();
    await eventually(() => sheet.count()).toBe(0);
    expect(await stored_project(backend)).toEqual({
      ...before,
      name: "Store",
      columns: [
        { id: "on-test", name: "On test", after: "review" },
        { id: "staging", name: "Staging", after: "review" },
      ],
      assistantAllow: ["mcp__jira__*", "mcp__x"],
    });
    await eventually(() => page.locator('[data-column="staging"]').count()).toBeGreaterThan(0);
    // The window follows the rename at once.
    await eventually(() => backend.calls.filter((call) => call.cmd === "plugin:window|set_title").at(-1)?.args.title).toBe("Varnok — Store");
    await backend.close();
  });

  test("a save that cannot be written keeps the sheet open with the edits and says why", async () => {
    const { backend } = await open_sheet();
    let refuse = true;
    backend.machine.fail = (cmd, args) =>
      refuse && cmd === "plugin:fs|replace_text_file" && String(args.path).endsWith("project.json") ? "No space left on device (os error 28)" : undefined;
    const { page } = backend;
    const sheet = page.locator(".sheet.config");
    await sheet.locator(".config-name").fill("Store");
    await sheet.locator("button.primary").click();
    await eventually(() => sheet.locator(".config-foot-note").textContent()).toBe(" Could not save Shop: No space left on device (os error 28)");
    await expect_drawn(sheet.locator(".config-foot-note"));
    expect(await sheet.locator(".config-name").inputValue()).toBe("Store");
    expect((await stored_project(backend)).name).toBe("Shop");

    refuse = false;
    await sheet.locator("button.primary").click();
    await eventually(() => sheet.count()).toBe(0);
    expect((await stored_project(backend)).name).toBe("Store");
    await backend.close();
  });

  test("arming the delete control counts what goes and names the folder; the sheet's edits play no part", async () => {
    const { backend } = await open_sheet();
    const { page, home } = backend;
    const sheet = page.locator(".sheet.config");
    await mkdir(join(home, ".varnok/projects", ID, "reviews", "a0000001"), { recursive: true });
    await writeFile(join(home, ".varnok/projects", ID, "reviews", "a0000001", "review-1.md"), "");
    await sheet.locator(".config-name").fill("Renamed");
    await sheet.locator("button.danger").click();
    await eventually(() => sheet.locator("button.danger.armed").textContent()).toBe("Delete Shop, 0 worktrees, 0 events and 1 review");
    await expect_drawn(sheet.locator(".delete-warning"));
    expect(await sheet.locator(".delete-warning").textContent()).toBe(
      ` The repos themselves are untouched. Varnok deletes what it made: the worktrees under ~/.varnok/projects/${ID}/, the event log and every review.`,
    );
    await sheet.locator(".disarm").click();
    expect(await sheet.locator(".delete-warning").count()).toBe(0);
    await backend.close();
  });

  test("armed by the keyboard, the delete control's focus is on Cancel: a second Enter keeps the project", async () => {
    const { backend } = await open_sheet();
    const sheet = backend.page.locator(".sheet.config");
    await sheet.locator("button.danger").focus();
    await backend.page.keyboard.press("Enter");
    await expect_drawn(sheet.locator(".disarm"));
    await eventually(() => sheet.locator(".disarm").evaluate((button) => document.activeElement === button)).toBe(true);
    await backend.page.keyboard.press("Enter");
    await eventually(() => sheet.locator("button.danger.armed").count()).toBe(0);
    expect((await stored_project(backend)).name).toBe("Shop");
    await backend.close();
  });
});
