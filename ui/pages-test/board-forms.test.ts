import { readdir, readFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { ago, card, FILLED, TWO_REPOS, write_board } from "./board-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { count_redraws, redrawn } from "./redrawn";

afterAll(close_browser);

const BUSY = { machine_agents: () => 5 };
const CODEX_MODELS = JSON.stringify({
  models: [
    { slug: "gpt-late", visibility: "list", priority: 2 },
    { slug: "gpt-hidden", visibility: "hide", priority: 0 },
    { slug: "gpt-first", visibility: "list", priority: 1 },
  ],
});

async function open_board(tasks = FILLED, handlers: FakeBackend["handlers"] = {}): Promise<FakeBackend> {
  const backend = await open_page("index.html", { ...BUSY, codex_models: () => CODEX_MODELS, ...handlers }, (home) => write_board(home, TWO_REPOS, tasks));
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  await backend.page.locator(`[data-card="${tasks[0].id}"]`).waitFor();
  // The tests point at tiles by their place: nothing the start-up adds later may move them.
  await backend.settled();
  return backend;
}

async function saved_board(backend: FakeBackend) {
  return JSON.parse(await readFile(join(backend.home, ".varnok/projects", TWO_REPOS.id, "board.json"), "utf8"));
}

async function saved_cards(backend: FakeBackend) {
  return (await saved_board(backend)).tasks;
}

describe("the new-task sheet", () => {
  test("files a card with the fields typed, into Ready when started", async () => {
    const backend = await open_board();
    const page = backend.page;
    await page.keyboard.press("Control+n");
    const sheet = page.locator(".sheet");
    await expect_drawn(sheet.locator(".body-field"));
    const prefix = await sheet.locator(".branch-prefix").textContent();
    await page.keyboard.press("Control+n");
    expect(await sheet.locator(".branch-prefix").textContent()).toBe(prefix);
    expect(await sheet.locator(".sheet-where").textContent()).toBe("api · web · main");
    expect(await sheet.locator("button.primary").isDisabled()).toBe(true);
    // The body has the focus on opening.
    await page.keyboard.type("## Fix login\nThe form drops the password.");
    await sheet.locator(".ticket-field input").fill("PROJ-9");
    await sheet.locator(".base-toggle", { hasText: "web" }).click();
    expect(await sheet.locator(".sheet-where").textContent()).toBe("api · main");
    expect(await sheet.locator(".branch-input").inputValue()).toBe("fix-login");
    await expect_drawn(sheet.locator(".branch-input"));
    await expect_drawn(sheet.locator(".branch-marker"));
    await sheet.locator(".agent-chip").click();
    await page.locator(".agent-menu .row", { hasText: "opus" }).first().click();
    await sheet.locator(".body-field").focus();
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => sheet.count()).toBe(0);
    const id = prefix!.slice("varnok/".length, -1);
    await expect.poll(async () => (await saved_cards(backend)).find((one: { id: string }) => one.id === id)).toMatchObject({
      id,
      title: "Fix login",
      body: "## Fix login\nThe form drops the password.",
      ticket: "PROJ-9",
      agent: "claude",
      model: "opus",
      repos: ["api"],
      baseByRepo: { api: "main" },
      column: "ready",
      lastActor: "you",
    });
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("Escape, the close button and the backdrop cancel; nothing is filed", async () => {
    const backend = await open_board();
    const page = backend.page;
    for (const cancel of [() => page.keyboard.press("Escape"), () => page.locator(".sheet-close").click(), () => page.mouse.click(5, 850)]) {
      await page.locator(".new-task").click();
      await page.keyboard.type("Never filed");
      await cancel();
      await expect.poll(() => page.locator(".sheet").count()).toBe(0);
    }
    expect((await saved_cards(backend)).length).toBe(FILLED.length);
    await backend.close();
  });

  test("the agent picker: Codex's listed models in order, a typed slug switches the agent, Escape closes only the menu", async () => {
    const backend = await open_board();
    const page = backend.page;
    await page.locator(".new-task").click();
    await page.locator(".agent-chip").click();
    const menu = page.locator(".agent-menu");
    await expect.poll(() => menu.locator(".agent-section").nth(1).locator(".menu-name").allTextContents()).toEqual(["Default", "gpt-first", "gpt-late"]);
    expect(await menu.locator(".agent-section").first().locator(".menu-name").allTextContents()).toEqual([
      "Default", "sonnet", "opus", "haiku", "fable", "best", "sonnet[1m]", "opus[1m]", "fable[1m]", "opusplan",
    ]);
    await menu.locator(".agent-section").nth(1).locator(".menu-typed").fill("gpt-mine");
    expect(await page.locator(".chip-agent").textContent()).toBe("Codex");
    expect(await page.locator(".chip-model").textContent()).toBe("gpt-mine");
    await page.keyboard.press("Escape");
    await expect.poll(() => menu.count()).toBe(0);
    expect(await page.locator(".sheet").count()).toBe(1);
    await backend.close();
  });
});

describe("the card pane's menus", () => {
  // The pane's body is a contained box: a menu placed by window coordinates must still open where its control is.
  test("the agent menu and the wait list open drawn beside their controls", async () => {
    const backend = await open_board();
    const page = backend.page;
    await page.locator(`[data-card="${FILLED[0].id}"]`).click();
    const pane = page.locator(".review-pane");
    const opened = [
      { control: pane.locator(".agent-chip"), menu: page.locator(".agent-menu"), open: () => pane.locator(".agent-chip").click() },
      { control: pane.locator(".wait-picker"), menu: page.locator(".wait-list"), open: () => pane.locator(".card-caret").click() },
    ];
    for (const { control, menu, open } of opened) {
      await control.waitFor();
      await open();
      await expect_drawn(menu);
      const [at, list] = [(await control.boundingBox())!, (await menu.boundingBox())!];
      expect(Math.abs(list.x - at.x)).toBeLessThan(1);
      // Below the control, or above it where the window has no room below.
      const gap = Math.max(list.y - (at.y + at.height), at.y - (list.y + list.height));
      expect(gap).toBeGreaterThanOrEqual(0);
      expect(gap).toBeLessThan(8);
      await page.keyboard.press("Escape");
      await expect.poll(() => menu.count()).toBe(0);
    }
    await backend.close();
  });
});

describe("refusals in the forms", () => {
  // e1 is being edited: it waits for e2; e3 waits for e1; e4 is in Done; e5 is free.
  const cards = [
    card("e0000001", "Edited", { startsAfter: ["e0000002"] }),
    card("e0000002", "Blocker", { column: "development" }),
    card("e0000003", "Waiter", { column: "ready", startsAfter: ["e0000001"] }),
    card("e0000004", "Finished", { column: "done" }),
    card("e0000005", "Free", { column: "review" }),
  ];

  test("Shift-clicked cards the wait picker refuses, and the one it takes", async () => {
    const backend = await open_board(cards);
    const page = backend.page;
    await page.locator('[data-card="e0000001"]').click();
    const search = page.locator(".review-pane .wait-search");
    await search.waitFor();
    const refusals = [
      ["e0000001", "A card cannot start after itself."],
      ["e0000004", "Finished is in Done, so there is nothing to wait for."],
      ["e0000002", "This card already starts after Blocker."],
      ["e0000003", "Waiter already starts after this card."],
    ];
    for (const [id, text] of refusals) {
      await search.focus();
      await page.locator(`[data-card="${id}"]`).click({ modifiers: ["Shift"] });
      await expect.poll(() => page.locator(".review-pane .wait-picker .field-error").textContent()).toBe(text);
    }
    await search.focus();
    await page.locator('[data-card="e0000005"]').click({ modifiers: ["Shift"] });
    await expect.poll(() => page.locator(".review-pane .after-pick").allTextContents()).toEqual(["Blocker", "Free"]);
    await search.blur();
    await expect.poll(async () => (await saved_cards(backend))[0].startsAfter).toEqual(["e0000002", "e0000005"]);
    await backend.close();
  });

  test.each([
    ["no repo picked", ["api", "web"], "", "Pick at least one repo to work in."],
    ["a branch git refuses", [], "x y", "varnok/<id>-x y is not a branch name git accepts."],
  ])("the sheet with %s says so and files nothing", async (_, untoggle, branch, problem) => {
    const backend = await open_board();
    const page = backend.page;
    await page.locator(".new-task").click();
    await page.keyboard.type("A title");
    for (const repo of untoggle) await page.locator(".base-toggle", { hasText: repo }).click();
    if (branch) await page.locator(".branch-input").fill(branch);
    const id = (await page.locator(".branch-prefix").textContent())!.slice("varnok/".length, -1);
    await expect.poll(() => page.locator(".sheet .field-problem").allTextContents()).toContain(problem.replace("<id>", id));
    expect(await page.locator(".sheet button.primary").isDisabled()).toBe(true);
    await page.keyboard.press("Control+Enter");
    expect(await page.locator(".sheet").count()).toBe(1);
    await backend.close();
  });

  test("an editor emptied of its title asks for the required fields and saves nothing", async () => {
    const backend = await open_board();
    const page = backend.page;
    await page.locator('[data-card="b0000001"]').click();
    await page.locator(".review-pane .body-field").fill("");
    await expect.poll(() => page.locator(".review-pane .editor-foot").textContent()).toBe("Complete the required fields to save.");
    await page.waitForTimeout(600);
    expect((await saved_cards(backend))[0].body).toBe("Write the changelog.");
    await backend.close();
  });
});

describe("the card editor of a card that has not run", () => {
  test("a key typed in its task field draws that field alone", async () => {
    const backend = await open_page("index.html", BUSY, (home) => write_board(home, TWO_REPOS, FILLED), count_redraws);
    await backend.page.setViewportSize({ width: 1400, height: 860 });
    await backend.ready;
    const page = backend.page;
    await page.locator('[data-card="b0000001"]').click();
    // The selection is written to the board once the clicks pause, which draws the board again:
    // the count starts after it.
    await expect.poll(async () => (await saved_board(backend)).selected).toBe("b0000001");
    const field = page.locator(".review-pane .body-field");
    await field.click();
    // Past the first line, which names the task branch.
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Enter");
    await backend.settled();
    await redrawn(page);

    await page.keyboard.type("more");

    expect(Object.keys(await redrawn(page)).sort()).toEqual(["body-field", "card-editor", "field", "field-hint", "field-label", "task-fields"]);
    expect(await field.inputValue()).toBe("Write the changelog.\nmore");
    await backend.close();
  });
});

describe("the card editor of a card that has run", () => {
  const body = [
    "Look at [the docs](https://example.com/docs) and [this](javascript:alert(1)).",
    "",
    '<img src="x" onerror="window.hacked = 1"> ![logo](https://example.com/logo.png)',
  ].join("\n");
  const ran = card("f0000001", "Ran", { column: "review", ranAt: ago(3), started: true, branch: "varnok/f0000001-ran", body, ticket: "T-1", targetByRepo: { api: "release" } });

  test("the opening prompt is Markdown without raw HTML; only web links open, through the opener", async () => {
    const opened: string[] = [];
    const backend = await open_board([ran], { "plugin:opener|open_url": (args) => void opened.push(args.url) });
    const page = backend.page;
    await page.locator('[data-card="f0000001"]').click();
    // A card in Review opens on its Files tab.
    await page.locator(".review-pane .pane-tabs button", { hasText: "Task" }).click();
    const prompt = page.locator(".opening-prompt");
    await prompt.waitFor();
    expect(await prompt.locator("img").count()).toBe(0);
    expect(await prompt.locator("a").evaluateAll((links) => links.map((link) => link.getAttribute("href")))).toEqual(["https://example.com/docs"]);
    expect(await prompt.textContent()).toContain("logo");
    await prompt.locator("a").click();
    await expect.poll(() => opened).toEqual(["https://example.com/docs"]);
    expect(await page.evaluate(() => (window as any).hacked)).toBeUndefined();
    expect(await page.locator(".editor-notice").textContent()).toBe(
      "This card merges into release. It forked from main. The diff starts there.T-1 put it there. Change Merges into below to choose another target.",
    );
    expect(backend.problems.filter((problem) => !problem.includes("logo.png"))).toEqual([]);
    await backend.close();
  });
});

describe("a long opening prompt", () => {
  const sections = Array.from({ length: 200 }, (_, i) => `## Section ${i}\n\nWords of section ${i}, ${"and more words ".repeat(30)}\n\n`);
  const body = sections.join("");
  const long = card("f0000002", "Long", { column: "development", ranAt: ago(3), started: true, branch: "varnok/f0000002-long", body });

  test("draws its first part and Show all, which draws the rest", async () => {
    const backend = await open_board([long]);
    const page = backend.page;
    await page.locator('[data-card="f0000002"]').click();
    await page.locator(".review-pane .pane-tabs button", { hasText: "Task" }).click();
    const prompt = page.locator(".opening-prompt");
    await expect_drawn(prompt.locator("h2", { hasText: "Section 0" }));
    const show_all = prompt.locator(".markdown-show-all");
    await show_all.scrollIntoViewIfNeeded();
    await expect_drawn(show_all);
    expect(await prompt.locator("h2").count()).toBeLessThan(20);
    await show_all.click();
    const last = prompt.locator("h2", { hasText: "Section 199" });
    await last.waitFor({ timeout: 30_000 });
    await last.scrollIntoViewIfNeeded();
    await expect_drawn(last);
    expect(await prompt.locator("h2").count()).toBe(200);
    expect(await show_all.count()).toBe(0);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });
});

describe("the divider", () => {
  test("stops at 300 px (the board minimum of six columns is less), saves on release, and a double click removes the width", async () => {
    const backend = await open_board();
    const page = backend.page;
    const divider = (await page.locator(".divider").boundingBox())!;
    const y = divider.y + 200;
    await page.mouse.move(divider.x + 2, y);
    await page.mouse.down();
    await page.mouse.move(20, y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(async () => (await saved_board(backend)).boardWidth).toBe(300);
    expect(Math.round((await page.locator(".board-pane").boundingBox())!.width)).toBe(300);
    await page.locator(".divider").dblclick();
    await expect.poll(async () => "boardWidth" in (await saved_board(backend))).toBe(false);
    await backend.close();
  });
});

describe("a card the board cannot take", () => {
  test("is an error line, and its pasted image stays on disk", async () => {
    const backend = await open_board();
    const page = backend.page;
    await page.locator(".new-task").click();
    await page.keyboard.type("Keep my picture");
    await page.locator(".body-field").evaluate((field) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array([137, 80, 78, 71])], "shot.png", { type: "image/png" }));
      field.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await expect.poll(() => page.locator(".attached-name").count()).toBe(1);
    const name = await page.locator(".attached-name").textContent();
    expect(name).toMatch(/^pasted-\d{8}-\d{6}\.png$/);
    backend.handlers["plugin:fs|replace_text_file"] = (args) => {
      if (String(args.path).endsWith("board.json")) throw "disk full";
      return backend.machine.invoke("plugin:fs|replace_text_file", args);
    };
    await page.locator(".sheet button", { hasText: "Add to backlog" }).click();
    await expect.poll(() => page.locator(".error-line pre").allTextContents()).toEqual(["Could not add the card: disk full"]);
    expect((await saved_cards(backend)).length).toBe(FILLED.length);
    const work = join(backend.home, ".varnok/projects", TWO_REPOS.id, "work");
    const [card_dir] = await readdir(work);
    expect(await readdir(join(work, card_dir, "_scratch"))).toEqual([name]);
    await backend.close();
  });
});
