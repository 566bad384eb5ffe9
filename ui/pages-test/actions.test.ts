import { appendFile, mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { afterAll, expect, test } from "vitest";
import type { Project } from "../src/store/projects";
import { ago, card } from "./board-fixture";
import { expect_drawn } from "./drawn";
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

/** Command windows that open alive under "run-N"; `end` ends the last one as the session host does. */
function windows() {
  let count = 0;
  let ended = false;
  const opened: { window: string; env: Record<string, string>; cwd: string }[] = [];
  return {
    opened,
    end: () => (ended = true),
    handlers: {
      open_window: (a: Record<string, any>) => {
        opened.push({ window: a.window, env: a.env, cwd: a.cwd });
        return null;
      },
      watch_window: () => ({ id: `run-${++count}`, dead: false, status: "" }),
      is_dead: () => ended,
      capture: () => "listening on 4100\nport taken\n",
      kill_window: () => null,
      free_port: () => [],
    },
  };
}

/** Appends the "died" line the session host writes to the card's log when a window ends. */
async function window_died(backend: FakeBackend, window: string, pane: string, status: string): Promise<void> {
  const log = join(backend.home, ".varnok", "projects", PROJECT.id, "events", `${ID}.jsonl`);
  await mkdir(join(log, ".."), { recursive: true });
  await appendFile(log, JSON.stringify({ at: Math.floor(Date.now() / 1000), varnok: { type: "died", window, pane, status, signal: "" } }) + "\n");
  backend.machine.changed(log);
}

/** Whether each number of the ordered list fits in the room its scroll box leaves it, left of its line. */
function numbers_fit(list: Locator): Promise<boolean> {
  return list.evaluate((ol) => {
    const context = document.createElement("canvas").getContext("2d")!;
    const left = ol.getBoundingClientRect().left;
    return Array.from(ol.children).every((item, index) => {
      context.font = getComputedStyle(item).font;
      return item.getBoundingClientRect().left - context.measureText(`${index + 1}. `).width >= left;
    });
  });
}

/** The whole seconds the panel's clock shows. */
async function clock(panel: Locator): Promise<number> {
  return Number.parseInt((await panel.locator(".run-elapsed").textContent()) ?? "", 10);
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

  // Run with a typed value: the panel follows the run and its window, which it offers, while the window runs.
  await head.locator(".run-action", { hasText: "Serve" }).click();
  await form.locator("input").fill("4100");
  await form.locator(".ask").click();
  const panel = page.locator(".review-pane .action-run");
  await expect.poll(() => panel.locator(".run-actions").count(), SLOW_MACHINE).toBe(1);
  await expect_drawn(panel.locator(".run-lines li"));
  expect(await panel.getAttribute("class")).toBe("action-run running");
  expect(await panel.locator(".run-name").textContent()).toBe("Serve");
  expect(await panel.locator(".run-state").textContent()).toBe("RUNNING");
  expect(await panel.locator(".run-lines li").allTextContents()).toEqual([`Port=4100 npm start -- --port $Port · serve-${ID} window`]);
  expect(await numbers_fit(panel.locator(".run-lines"))).toBe(true);
  expect(machine.opened[0]).toMatchObject({ window: `serve-${ID}`, env: { Port: "4100", VARNOK_TASK: ID } });
  expect(await panel.locator(".run-actions .hint").textContent()).toBe("nothing here reads what it prints");
  const started = await clock(panel);
  await expect.poll(() => clock(panel), SLOW_MACHINE).toBeGreaterThan(started);
  await page.screenshot({ path: join(dist, "..", "shots", "actions-card-run.png") });

  // The window fails: the panel says so with the window's last lines, stops its clock and still offers the ended window.
  machine.end();
  await window_died(backend, `serve-${ID}`, "run-1", "1");
  await expect.poll(() => panel.locator(".run-state").textContent(), SLOW_MACHINE).toBe("FAILED");
  expect(await panel.locator(".run-lines li").last().textContent()).toMatch(/^Serve exited 1 after \d+s:\nlistening on 4100\nport taken$/);
  const lasted = await clock(panel);
  await new Promise((resolve) => setTimeout(resolve, 1500));
  expect(await clock(panel)).toBe(lasted);
  expect(await panel.locator(".run-actions .ask").textContent()).toBe("Show the terminal");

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
