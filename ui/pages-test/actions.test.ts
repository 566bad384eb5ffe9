import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import type { Project } from "../src/store/projects";
import { ago, card } from "./board-fixture";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";

afterAll(close_browser);

const ID = "d0000001";
// A machine busy with other builds answers slowly; the polls wait that long before they fail.
const SLOW_MACHINE = { timeout: 30_000 };

const PROJECT: Project = {
  id: "0a0b0c0e",
  name: "Shop",
  repos: [{ name: "api", path: "/work/api", defaultBranch: "main" }],
  actions: [
    { kind: "command", name: "Serve", command: "npm start -- --port $Port", params: [{ name: "Port", default: "3000" }], showIn: ["review", "project"] },
    { name: "To test", merge: "test", showIn: ["review"] },
    { kind: "prompt", name: "Notes", prompt: "Write notes", showIn: ["development"] },
  ],
};

async function open_shop(handlers: Record<string, (args: Record<string, any>) => unknown>): Promise<FakeBackend> {
  const reviewed = card(ID, "Serve the shop", { column: "review", started: true, ranAt: ago(2), branch: `varnok/${ID}-serve-the-shop`, reachedReviewBy: "agent", reviewSince: ago(1) });
  const backend = await open_page("index.html", handlers, async (home) => {
    const dir = join(home, ".varnok", "projects", PROJECT.id);
    await mkdir(dir, { recursive: true });
    const { id: _id, ...record } = PROJECT;
    await writeFile(join(dir, "project.json"), JSON.stringify(record));
    await writeFile(join(dir, "board.json"), JSON.stringify({ version: 2, tasks: [reviewed], selected: ID }));
    await writeFile(join(home, ".varnok", "active.json"), JSON.stringify({ activeProjectId: PROJECT.id, maxConcurrent: 2 }));
  });
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  await backend.page.locator(`[data-card="${ID}"]`).waitFor();
  return backend;
}

/** Command windows that open alive under "run-N". */
function windows() {
  let count = 0;
  const opened: { window: string; env: Record<string, string>; cwd: string }[] = [];
  return {
    opened,
    handlers: {
      open_window: (a: Record<string, any>) => {
        opened.push({ window: a.window, env: a.env, cwd: a.cwd });
        return null;
      },
      watch_window: () => ({ id: `run-${++count}`, dead: false, status: "" }),
      kill_window: () => null,
      free_port: () => [],
    },
  };
}

test("the card head's buttons, the params form, the live run and its window", { timeout: 120_000 }, async () => {
  const machine = windows();
  const backend = await open_shop(machine.handlers);
  const page = backend.page;
  await page.locator(`[data-card="${ID}"]`).click();
  const head = page.locator(".review-pane .head-actions");
  await head.waitFor(SLOW_MACHINE);
  expect(await head.locator(".run-action").allTextContents()).toEqual(["Serve", "To test"]);
  expect(await head.locator(".run-action").first().getAttribute("title")).toBe("Run npm start -- --port $Port in this card's api worktree.");
  expect(await head.locator(".run-action").nth(1).getAttribute("title")).toBe("Merge into test.");

  // A button with params arms the form, filled with the defaults; Cancel closes it.
  await head.locator(".run-action", { hasText: "Serve" }).click();
  const form = page.locator(".review-pane .action-form");
  expect(await form.locator(".param-label").allTextContents()).toEqual(["Port"]);
  expect(await form.locator("input").inputValue()).toBe("3000");
  expect(await form.locator("input").getAttribute("placeholder")).toBe("3000");
  expect(await form.locator(".ask").textContent()).toBe("Run");
  await form.locator(".leave").click();
  await expect.poll(() => form.count()).toBe(0);

  // Run with a typed value: the panel follows the run, then offers the window.
  await head.locator(".run-action", { hasText: "Serve" }).click();
  await form.locator("input").fill("4100");
  await form.locator(".ask").click();
  const panel = page.locator(".review-pane .action-run");
  await expect.poll(() => panel.getAttribute("class"), SLOW_MACHINE).toBe("action-run done");
  expect(await panel.locator(".run-name").textContent()).toBe("Serve");
  expect(await panel.locator(".run-state").textContent()).toBe("DONE");
  expect(await panel.locator(".run-lines li").allTextContents()).toEqual([`Port=4100 npm start -- --port $Port · serve-${ID} window`]);
  expect(machine.opened[0]).toMatchObject({ window: `serve-${ID}`, env: { Port: "4100", VARNOK_TASK: ID } });
  expect(await panel.locator(".run-actions .hint").textContent()).toBe("nothing here reads what it prints");
  await page.screenshot({ path: join(dist, "..", "shots", "actions-card-run.png") });

  await panel.locator(".run-actions .leave").click();
  await expect.poll(() => panel.locator(".run-lines li").last().textContent()).toBe(`killed the serve-${ID} window`);
  expect(await panel.locator(".run-actions").count()).toBe(0);
  expect(backend.calls.some((call) => call.cmd === "kill_window" && call.args.at.window.window === `serve-${ID}`)).toBe(true);

  // The tile shows the run's chip; dismissing closes the panel.
  await expect.poll(() => page.locator(`[data-card="${ID}"] .action-chip`).allTextContents()).toEqual(["Serve"]);
  await panel.locator(".dismiss").click();
  await expect.poll(() => panel.count()).toBe(0);
  expect(backend.problems).toEqual([]);
  await backend.close();
});

test("the project row's buttons run over the board and keep the last run's colour", { timeout: 120_000 }, async () => {
  const machine = windows();
  const backend = await open_shop({
    ...machine.handlers,
    open_window: () => "Running npm start failed:\nno such directory",
  });
  const page = backend.page;
  const row = page.locator(".project-actions .run-action");
  await row.first().waitFor(SLOW_MACHINE);
  expect(await row.allTextContents()).toEqual(["Serve"]);
  expect(await row.getAttribute("title")).toBe("Run npm start -- --port $Port in the project's worktree of api");
  await row.click();
  const form = page.locator(".action-form.over-board");
  expect(await form.locator(".ask").textContent()).toBe("Run");
  await form.locator(".ask").click();
  const panel = page.locator(".action-run.over-board");
  await expect.poll(() => panel.getAttribute("class"), SLOW_MACHINE).toBe("action-run failed over-board");
  await expect.poll(() => row.getAttribute("class")).toBe("run-action failed");
  expect(await row.getAttribute("title")).toMatch(/^Run npm start -- --port \$Port in the project's worktree of api · last run \ds ago\nRunning npm start failed:\nno such directory$/);
  await expect.poll(() => page.locator(".error-line").allTextContents()).toContainEqual(expect.stringContaining("Running npm start failed:"));
  await backend.close();
});
