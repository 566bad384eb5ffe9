import { mkdir, readFile, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { card, FILLED, TWO_REPOS, write_board } from "./board-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";
import type { Page } from "playwright-core";

afterAll(close_browser);

const shots = join(dist, "..", "shots");
// A machine whose agent slots are all taken: nothing the tests move starts an agent.
const BUSY = { machine_agents: () => 5 };

async function open_board(tasks = FILLED, handlers = {}, width = 1400): Promise<FakeBackend> {
  const backend = await open_page("index.html", handlers, (home) => write_board(home, TWO_REPOS, tasks));
  await backend.page.setViewportSize({ width, height: 860 });
  await backend.ready;
  await backend.page.locator(`[data-card="${tasks[0].id}"]`).waitFor();
  // The tests point at tiles by their place: nothing the start-up adds later may move them.
  await backend.settled();
  return backend;
}

async function shoot(backend: FakeBackend, name: string) {
  await mkdir(shots, { recursive: true });
  await backend.page.screenshot({ path: join(shots, `${name}.png`) });
}

async function saved_board(backend: FakeBackend) {
  return JSON.parse(await readFile(join(backend.home, ".varnok/projects", TWO_REPOS.id, "board.json"), "utf8"));
}

async function saved_order(backend: FakeBackend, column: string): Promise<string[]> {
  return (await saved_board(backend)).tasks.filter((one: { column: string }) => one.column === column).map((one: { id: string }) => one.id);
}

const drawn = (backend: FakeBackend, column: string) =>
  backend.page.locator(`[data-column="${column}"] [data-card]`).evaluateAll((tiles) => tiles.map((tile) => (tile as HTMLElement).dataset.card));

/** Each numbered tile of the column with its number, top to bottom. */
const numbers = (backend: FakeBackend, column: string) =>
  backend.page
    .locator(`[data-column="${column}"] [data-card]:has(.card-num)`)
    .evaluateAll((tiles) => tiles.map((tile) => [(tile as HTMLElement).dataset.card, tile.querySelector(".card-num")!.textContent]));

const tile = (backend: FakeBackend, id: string) => backend.page.locator(`[data-card="${id}"]`);

describe("drawing the board", () => {
  test("a screenshot of the empty board", async () => {
    const empty = await open_page("index.html", {}, (home) => write_board(home, TWO_REPOS, []));
    await empty.page.setViewportSize({ width: 1400, height: 860 });
    await empty.page.locator(".board-columns").waitFor();
    expect(await empty.page.locator(".column-count").allTextContents()).toEqual(["0", "0", "0", "0", "0", "0"]);
    await shoot(empty, "board-empty");
    await empty.close();
  });

  test("columns, tile lines and classes; screenshots of the filled and selected board", { timeout: 60_000 }, async () => {
    const backend = await open_board(FILLED, BUSY);
    const page = backend.page;
    expect(await page.locator(".column-label").allTextContents()).toEqual(["Backlog", "Ready", "Development", "Review", "Approved", "Done"]);
    expect(await page.locator(".column-count").allTextContents()).toEqual(["2", "3", "1", "1", "0", "0"]);
    // Ready: a waiting card shows what it waits for; the others are numbered and queued while no slot is free.
    expect(await tile(backend, "a0000002").locator(".card-after").textContent()).toBe("after Fix the login form");
    expect(await tile(backend, "a0000002").locator(".card-num").count()).toBe(0);
    expect(await page.locator('[data-column="ready"] .card-num').allTextContents()).toEqual(["1", "2"]);
    await expect.poll(() => page.locator('[data-column="ready"] .card-queued').count()).toBe(2);
    // Repo badges only with two repos; the ticket badge; figures; the who line.
    expect(await tile(backend, "b0000001").locator(".card-badges span").allTextContents()).toEqual(["PROJ-4", "api"]);
    expect(await tile(backend, "a0000001").locator(".card-figures").textContent()).toBe("+120−818k");
    expect(await tile(backend, "c0000001").locator(".card-who").textContent()).toBe("Agent · 1d ago");
    expect(await tile(backend, "c0000001").getAttribute("class")).toBe("card attention unread");
    expect(await tile(backend, "c0000001").locator(".card-who").getAttribute("class")).toBe("card-who aged");
    await expect_drawn(tile(backend, "c0000001").locator(".card-who"));
    await shoot(backend, "board-filled");

    // Selecting a waiting card draws its cable and dims every card outside the chain.
    await tile(backend, "a0000002").click();
    await expect.poll(() => page.locator(".cables path.cable.pending").count()).toBe(1);
    expect(await tile(backend, "a0000002").getAttribute("class")).toContain("selected");
    expect(await page.locator(".card.dim").evaluateAll((tiles) => tiles.map((one) => (one as HTMLElement).dataset.card).sort())).toEqual(
      ["a0000003", "a0000004", "b0000001", "b0000002", "c0000001"],
    );
    await expect.poll(async () => (await saved_board(backend)).selected).toBe("a0000002");
    await shoot(backend, "board-selected");

    // A repo pill hides the cards of that repo alone; the search finds a card by its ticket.
    await page.locator(".repo-pill", { hasText: "api" }).click();
    expect(await drawn(backend, "backlog")).toEqual(["b0000002"]);
    await page.locator(".repo-pill", { hasText: "api" }).click();
    await page.keyboard.press("Control+f");
    await page.keyboard.type("proj-4");
    expect(await page.locator("[data-card]").evaluateAll((tiles) => tiles.map((one) => (one as HTMLElement).dataset.card))).toEqual(["b0000001"]);
    await page.keyboard.press("Escape");
    expect(await page.locator("[data-card]").count()).toBe(FILLED.length);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("a narrow strip collapses the empty columns first, then Done and the others in their order", async () => {
    const backend = await open_board(FILLED, BUSY, 900);
    const widths = () =>
      backend.page.locator(".column").evaluateAll((columns) =>
        columns.map((column) => [(column as HTMLElement).dataset.column, Math.round(column.getBoundingClientRect().width)]),
      );
    // The board pane gives way to the card pane's 300 px: about 590 px hold three open columns and
    // three collapsed. The empty Approved and Done go first; then Backlog, not Ready.
    await expect.poll(async () => (await widths()).filter(([, width]) => width === 44).map(([column]) => column)).toEqual([
      "backlog",
      "approved",
      "done",
    ]);
    expect((await widths()).filter(([, width]) => (width as number) >= 132).map(([column]) => column)).toEqual(["ready", "development", "review"]);
    await backend.close();
  });
});

describe("moving cards", () => {
  // Ready holds a0000003 and a0000004 below the waiting a0000002; a drop at a place relative to them.
  const places: [string, "a0000002" | "a0000003" | "a0000004" | "end", number, string[]][] = [
    ["above the first card's middle", "a0000002", 0.25, ["b0000001", "a0000002", "a0000003", "a0000004"]],
    ["below the first card's middle", "a0000002", 0.75, ["a0000002", "b0000001", "a0000003", "a0000004"]],
    ["on the last card's lower half", "a0000004", 0.75, ["a0000002", "a0000003", "a0000004", "b0000001"]],
    ["below every card", "end", 0, ["a0000002", "a0000003", "a0000004", "b0000001"]],
  ];

  test.each(places)("a card dropped into Ready %s", async (_, over, fraction, order) => {
    const backend = await open_board(FILLED, BUSY);
    const page = backend.page;
    const column = page.locator('[data-column="ready"]');
    // The "queued" badges make the tiles taller: the place is measured once they are drawn.
    await expect.poll(() => column.locator(".card-queued").count()).toBe(2);
    const box = over === "end" ? await column.boundingBox() : await tile(backend, over).boundingBox();
    const column_box = (await column.boundingBox())!;
    const y = over === "end" ? box!.height - 10 : box!.y - column_box.y + box!.height * fraction;
    await tile(backend, "b0000001").dragTo(column, { targetPosition: { x: 40, y } });
    await expect.poll(() => saved_order(backend, "ready")).toEqual(order);
    expect(await drawn(backend, "ready")).toEqual(order);
    // The tiles that kept their place below or above the drop are numbered again, and stay "queued".
    const numbered = order.filter((id) => id !== "a0000002");
    expect(await numbers(backend, "ready")).toEqual(numbered.map((id, i) => [id, String(i + 1)]));
    expect(await column.locator(".card-queued").count()).toBe(numbered.length);
    await backend.close();
  });

  /**
   * Waits until a column's mounted tiles and their places are the same in three frames running: a
   * tile mounted in one frame is measured, and the tiles moved for its height, a frame later.
   */
  const settled_tiles = (page: Page, column: string) =>
    page.evaluate(
      (column) =>
        new Promise<void>((settled) => {
          const places = () =>
            Array.from(document.querySelectorAll<HTMLElement>(`[data-column="${column}"] [data-card]`))
              .map((tile) => `${tile.dataset.card}@${tile.getBoundingClientRect().top}`)
              .join(" ");
          let last = places();
          let same = 0;
          const next_frame = () =>
            requestAnimationFrame(() => {
              const now = places();
              same = now === last ? same + 1 : 0;
              last = now;
              if (same === 2) settled();
              else next_frame();
            });
          next_frame();
        }),
      column,
    );

  // While the card is held the strip scrolls, or the tiles above the drop grow (a badge, a new line).
  const mid_drag_changes: [string, (page: Page) => Promise<void>][] = [
    [
      "the strip scrolled",
      async (page) => {
        const scrolled = await page.locator(".board-columns").evaluate((strip) => {
          strip.scrollTop = 700;
          strip.dispatchEvent(new Event("scroll"));
          return strip.scrollTop;
        });
        expect(scrolled).toBeGreaterThan(300);
      },
    ],
    ["the tiles grew", async (page) => void (await page.addStyleTag({ content: '[data-column="ready"] [data-card] { min-height: 90px; }' }))],
  ];

  test.each(mid_drag_changes)("a drop after %s mid-drag lands before the card under the pointer", { timeout: 60_000 }, async (_, change) => {
    const tall = [card("b0000001", "Write the changelog"), ...Array.from({ length: 40 }, (_, i) => card(`c00000${String(i).padStart(2, "0")}`, `Ready card ${i}`, { column: "ready" }))];
    const backend = await open_board(tall, BUSY);
    const page = backend.page;
    const source = (await tile(backend, "b0000001").boundingBox())!;
    const column = (await page.locator('[data-column="ready"]').boundingBox())!;
    await page.mouse.move(source.x + 20, source.y + 10);
    await page.mouse.down();
    await page.mouse.move(column.x + 40, column.y + 60, { steps: 4 });
    await change(page);
    // The change is drawn in the frames after it: the tiles that come into view are mounted and
    // measured, and those above may move. The drop is aimed once the tiles stand still.
    await settled_tiles(page, "ready");
    const target = await page.evaluate(() => {
      const strip = document.querySelector(".board-columns")!.getBoundingClientRect();
      const tiles = Array.from(document.querySelectorAll<HTMLElement>('[data-column="ready"] [data-card]'));
      const shown = tiles.find((one) => one.getBoundingClientRect().top > strip.top + 200)!;
      const box = shown.getBoundingClientRect();
      return { id: shown.dataset.card!, y: box.top + box.height * 0.25 };
    });
    await page.mouse.move(column.x + 40, target.y, { steps: 4 });
    await page.mouse.up();
    await expect.poll(async () => {
      const order = await saved_order(backend, "ready");
      return order.includes("b0000001") ? order[order.indexOf("b0000001") + 1] : "no drop: the card is not in Ready";
    }, { timeout: 10_000 }).toBe(target.id);
    await backend.close();
  });

  test("while a card is held the drop line stands in the gap above the card the drop goes before, and goes with the drop", async () => {
    const backend = await open_board(FILLED, BUSY);
    const page = backend.page;
    await expect.poll(() => page.locator('[data-column="ready"] .card-queued').count()).toBe(2);
    const source = (await tile(backend, "b0000001").boundingBox())!;
    const over = (await tile(backend, "a0000003").boundingBox())!;
    const list = (await page.locator('[data-column="ready"] .column-list').boundingBox())!;
    const line = page.locator(".drop-line");
    await page.mouse.move(source.x + 20, source.y + 10);
    await page.mouse.down();
    await page.mouse.move(over.x + 40, over.y + over.height * 0.25, { steps: 4 });
    // The page is told of a held pointer's place as the pointer moves on: a last nudge within the same half.
    await page.mouse.move(over.x + 41, over.y + over.height * 0.25);
    await expect.poll(() => line.isVisible()).toBe(true);
    const box = (await line.boundingBox())!;
    // The tiles stand 6 px apart: the 2 px line sits 4 px above the card's top.
    expect([box.x, box.width, box.y - over.y].map(Math.round)).toEqual([Math.round(list.x), Math.round(list.width), -4]);
    await page.mouse.up();
    await expect.poll(() => line.isVisible()).toBe(false);
    await expect.poll(() => saved_order(backend, "ready")).toEqual(["a0000002", "b0000001", "a0000003", "a0000004"]);
    await backend.close();
  });

  test("a card dragged from outside a multi-selection moves alone, and the rest of the selection is let go", async () => {
    const backend = await open_board(FILLED, BUSY);
    const page = backend.page;
    await tile(backend, "a0000003").click();
    await tile(backend, "a0000004").click({ modifiers: ["Control"] });
    await expect.poll(() => page.locator(".card.rest").count()).toBe(1);
    const column_box = (await page.locator('[data-column="ready"]').boundingBox())!;
    await tile(backend, "b0000001").dragTo(page.locator('[data-column="ready"]'), { targetPosition: { x: 40, y: column_box.height - 10 } });
    await expect.poll(() => saved_order(backend, "ready")).toEqual(["a0000002", "a0000003", "a0000004", "b0000001"]);
    expect(await page.locator(".card.rest").count()).toBe(0);
    expect(await page.locator(".card.selected").evaluateAll((tiles) => tiles.map((one) => (one as HTMLElement).dataset.card))).toEqual(["a0000003"]);
    await backend.close();
  });

  test("a card dragged within its column is placed, not moved", async () => {
    const backend = await open_board(FILLED, BUSY);
    const target = (await tile(backend, "b0000001").boundingBox())!;
    const column_box = (await backend.page.locator('[data-column="backlog"]').boundingBox())!;
    await tile(backend, "b0000002").dragTo(backend.page.locator('[data-column="backlog"]'), {
      targetPosition: { x: 40, y: target.y - column_box.y + 5 },
    });
    await expect.poll(() => saved_order(backend, "backlog")).toEqual(["b0000002", "b0000001"]);
    await backend.close();
  });

  test("the keys on a focused card: focus, reorder, the two-press start, the column selection, open", async () => {
    const backend = await open_board(FILLED, BUSY);
    const page = backend.page;
    const focused = () => page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.card);
    await tile(backend, "a0000003").focus();
    await page.keyboard.press("ArrowUp");
    expect(await focused()).toBe("a0000002");
    await page.keyboard.press("ArrowLeft");
    expect(await focused()).toBe("b0000001");
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    expect(await focused()).toBe("a0000001");

    await tile(backend, "a0000004").focus();
    await page.keyboard.press("Control+ArrowUp");
    await expect.poll(() => saved_order(backend, "ready")).toEqual(["a0000002", "a0000004", "a0000003"]);
    await page.keyboard.press("Control+ArrowDown");
    await expect.poll(() => saved_order(backend, "ready")).toEqual(["a0000002", "a0000003", "a0000004"]);

    // Into Ready from Backlog without a session takes the same keys twice.
    await tile(backend, "b0000002").focus();
    await page.keyboard.press("Control+ArrowRight");
    await expect.poll(() => tile(backend, "b0000002").locator(".card-press-again").textContent()).toBe("Press again to start an agent.");
    expect(await saved_order(backend, "backlog")).toEqual(["b0000001", "b0000002"]);
    await page.keyboard.press("Control+ArrowRight");
    // It keeps its board position, which lies before the Ready cards.
    await expect.poll(() => saved_order(backend, "ready")).toEqual(["b0000002", "a0000002", "a0000003", "a0000004"]);
    expect(await page.locator(".card-press-again").count()).toBe(0);

    // A pending press is dropped by any other arrow.
    await tile(backend, "b0000001").focus();
    await page.keyboard.press("Control+ArrowRight");
    await page.keyboard.press("ArrowDown");
    expect(await page.locator(".card-press-again").count()).toBe(0);

    await tile(backend, "a0000003").click();
    await page.keyboard.press("Control+a");
    await expect.poll(() => page.locator(".card.rest").evaluateAll((tiles) => tiles.map((one) => (one as HTMLElement).dataset.card))).toEqual([
      "b0000002",
      "a0000002",
      "a0000004",
    ]);
    // Enter and a double-click open the card on its Task tab, whatever tab its column would give.
    const task_tab_drawn = async () => {
      await expect.poll(() => page.locator(".review-pane .pane-tabs button.on").textContent()).toBe("Task");
      await expect_drawn(page.locator(".review-pane .card-editor"));
      expect(await page.locator(".review-pane .field-label").first().textContent()).toBe("Title");
    };
    await tile(backend, "c0000001").focus();
    await page.keyboard.press("Enter");
    await task_tab_drawn();
    await page.locator(".review-pane .pane-tabs button", { hasText: "Terminal" }).click();
    await tile(backend, "c0000001").dblclick();
    await task_tab_drawn();
    await backend.close();
  });
});

describe("a long column", () => {
  const LONG = Array.from({ length: 150 }, (_, i) => card(`d0000${String(i).padStart(3, "0")}`, `Ready card ${i}`, { column: "ready" }));

  /** Whether the card's tile is in the page and within the strip's visible box. */
  const in_view = (backend: FakeBackend, id: string) =>
    backend.page.evaluate((card_id) => {
      const strip = document.querySelector(".board-columns")!.getBoundingClientRect();
      const box = document.querySelector(`[data-card="${card_id}"]`)?.getBoundingClientRect();
      // Within a pixel: a tile's box falls on fractions of one.
      return box !== undefined && box.top >= strip.top - 1 && box.bottom <= strip.bottom + 1;
    }, id);

  // Scrolls the strip to its top or its end; an end reached again as tiles drawn for the first time take their heights.
  const scroll_strip = (backend: FakeBackend, to: "top" | "bottom") =>
    backend.page.locator(".board-columns").evaluate((strip, where) => strip.scrollTo({ top: where === "top" ? 0 : strip.scrollHeight }), to);

  test("scrolls to its last card, and the arrows walk to cards far from the screen", { timeout: 60_000 }, async () => {
    const backend = await open_board(LONG, BUSY);
    const page = backend.page;
    const last_in_view = async () => (await scroll_strip(backend, "bottom"), in_view(backend, "d0000149"));
    await expect.poll(last_in_view).toBe(true);
    await scroll_strip(backend, "top");
    await expect.poll(() => in_view(backend, "d0000000")).toBe(true);
    // Every tile keeps its height while away from the screen: back at the end, the last card is where it was.
    await expect.poll(async () => (await scroll_strip(backend, "bottom"), in_view(backend, "d0000149"))).toBe(true);

    // The focused card stays while the strip scrolls away from it; the next one is brought into view.
    await scroll_strip(backend, "top");
    await tile(backend, "d0000000").focus();
    await expect.poll(last_in_view).toBe(true);
    await page.keyboard.press("ArrowDown");
    expect(await page.evaluate(() => (document.activeElement as HTMLElement | null)?.dataset.card)).toBe("d0000001");
    await expect.poll(() => in_view(backend, "d0000001")).toBe(true);
    await backend.close();
  });
});

describe("state files edited by hand", () => {
  const board_file = (home: string) => join(home, ".varnok/projects", TWO_REPOS.id, "board.json");
  const project_file = (home: string) => join(home, ".varnok/projects", TWO_REPOS.id, "project.json");
  const HAND_EDITED = { ...card("e0000001", "Edited by hand"), repos: "api" };

  const CASES: [string, (home: string) => Promise<void>, RegExp][] = [
    [
      "a card whose repos is one text",
      (home) => writeFile(board_file(home), JSON.stringify({ version: 2, tasks: [...FILLED, HAND_EDITED] })),
      /board\.json: card e0000001 “Edited by hand”: "repos" is a text, not a list of texts\./,
    ],
    [
      "a project whose repos is an object",
      async (home) => writeFile(project_file(home), JSON.stringify({ name: TWO_REPOS.name, repos: { api: "/work/api" } })),
      /project\.json: "repos" is an object, not a list of records\./,
    ],
  ];

  test.each(CASES)("%s: the board is drawn, the error line names the file, and the file keeps the value", async (_name, edit, line) => {
    const backend = await open_page("index.html", BUSY, async (home) => {
      await write_board(home, TWO_REPOS, FILLED);
      await edit(home);
    });
    await backend.page.setViewportSize({ width: 1400, height: 860 });
    await backend.ready;
    await expect_drawn(tile(backend, FILLED[0].id));
    const error = backend.page.locator(".error-line", { hasText: line });
    await expect_drawn(error);
    expect(await backend.page.locator(".error-line").count()).toBe(1);
    // A card moved by the person is saved; the edited file's values stay as they were.
    await tile(backend, "b0000001").focus();
    await backend.page.keyboard.press("Control+ArrowDown");
    await expect.poll(async () => (await saved_order(backend, "backlog"))[0]).toBe("b0000002");
    const saved = await saved_board(backend);
    if (saved.tasks.some((one: { id: string }) => one.id === HAND_EDITED.id)) expect(saved.tasks.at(-1)).toEqual(HAND_EDITED);
    expect(JSON.parse(await readFile(project_file(backend.home), "utf8")).repos).toEqual(line.source.startsWith("project") ? { api: "/work/api" } : expect.any(Array));
    await backend.close();
  });

  test("a part that fails to draw says so in its place, and the rest of the window stays usable", async () => {
    const project = { ...TWO_REPOS, actions: [{ name: "Lint", kind: "command" as const, command: "make lint" }] };
    const broken = card("e0000002", "Ran Lint", { ranByAction: { Lint: { api: null } } as never });
    const backend = await open_page("index.html", BUSY, (home) => write_board(home, project, [broken]));
    await backend.page.setViewportSize({ width: 1400, height: 860 });
    await backend.ready;
    const failed = backend.page.locator(".feature-failed", { hasText: "The board could not be drawn:" });
    await expect_drawn(failed);
    await expect_drawn(backend.page.locator(".tab-name", { hasText: TWO_REPOS.name }));
    await backend.page.keyboard.press("Control+j");
    await expect_drawn(backend.page.locator(".dock.open .dock-prompt textarea"));
    await shoot(backend, "board-failed-to-draw");
    await backend.close();
  });
});
