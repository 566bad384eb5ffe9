/**
 * Figures of the board view in headless Chromium, printed (the built pages, the fake backend):
 *   - drawing 1,000 cards: the time from a change of the search that brings every card back to the
 *     next frame (every tile mounted, laid out and painted);
 *   - a drag over a column of 300 cards: how many frames of its drag events took 16 ms or more
 *     (the Event Timing entries of the performance timeline), and the longest handler;
 *   - one tick of the shared 1 s ticker with 1,000 tiles whose who lines change every second.
 * Run from ui/ after a page build: node test/run-module.mjs ../bench/ui/board-view-bench.ts [draw|drag|tick ...]
 * (no names: all three). Each figure is printed with the machine's load average at its end.
 */
import { TWO_REPOS, write_board } from "../../ui/pages-test/board-fixture";
import { close_browser, open_page, type FakeBackend } from "../../ui/pages-test/fake-backend";
import type { Task } from "../../ui/src/store/board-types";
import { load_average } from "./machine-load";

const COLUMNS = ["backlog", "ready", "development", "review"];
const RUNS = 10;

function cards(count: number, column_of: (i: number) => string): Task[] {
  const now = Date.now();
  return Array.from({ length: count }, (_, i) => ({
    id: (0x10000000 + i).toString(16),
    title: `Card number ${i} with a title of some length`,
    body: `Body ${i}`,
    column: column_of(i),
    createdAt: new Date(now - 5_000 - i).toISOString(),
    repos: ["api"],
    baseByRepo: { api: "main" },
    ...(i % 7 === 0 ? { ticket: `PROJ-${i}` } : {}),
  }));
}

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms over ${times.length} runs [${load_average()}]`;
}

// Times each run of a 1 s interval's callback: the board's ticker is the page's only one.
function instrument_ticker() {
  const ticks: number[] = [];
  (window as any).__ticks = ticks;
  const plain = window.setInterval.bind(window);
  (window as any).setInterval = (fn: () => void, ms?: number, ...rest: unknown[]) =>
    plain(
      ms === 1000
        ? () => {
            const start = performance.now();
            fn();
            ticks.push(performance.now() - start);
          }
        : fn,
      ms,
      ...rest,
    );
  (window as any).__slow_events = [];
  new PerformanceObserver((list) => (window as any).__slow_events.push(...list.getEntries().map((entry) => [entry.name, entry.duration]))).observe({
    type: "event",
    durationThreshold: 16,
    buffered: true,
  } as PerformanceObserverInit);
}

async function board_page(tasks: Task[]): Promise<FakeBackend> {
  const backend = await open_page("index.html", { machine_agents: () => 5 }, (home) => write_board(home, TWO_REPOS, tasks), instrument_ticker);
  await backend.page.setViewportSize({ width: 1920, height: 1080 });
  await backend.ready;
  await backend.page.locator(`[data-card="${tasks[tasks.length - 1].id}"]`).waitFor({ timeout: 60_000 });
  return backend;
}

/** Sets the search as typing would; answers the time the page's script took, and the time to the next frame. */
async function search_to_frame(backend: FakeBackend, query: string): Promise<[number, number]> {
  return backend.page.evaluate(async (text) => {
    const field = document.querySelector<HTMLInputElement>(".search-box input")!;
    const set_value = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!;
    const start = performance.now();
    set_value.call(field, text);
    field.dispatchEvent(new Event("input", { bubbles: true }));
    await Promise.resolve();
    const script = performance.now() - start;
    await new Promise<void>((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    return [script, performance.now() - start] as [number, number];
  }, query);
}

async function first_render(): Promise<void> {
  const backend = await board_page(cards(1000, (i) => COLUMNS[i % COLUMNS.length]));
  const scripts: number[] = [];
  const frames: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    await search_to_frame(backend, "no card holds this");
    const [script, frame] = await search_to_frame(backend, "");
    scripts.push(script);
    frames.push(frame);
  }
  console.log(`draw 1,000 cards, the page's script (render and commit): ${summary(scripts)}`);
  console.log(`draw 1,000 cards, to the next frame (with layout and paint): ${summary(frames)}`);
  await backend.close();
}

async function drag_over_column(): Promise<void> {
  const tasks = cards(301, (i) => (i === 0 ? "backlog" : "ready"));
  const backend = await board_page(tasks);
  const page = backend.page;
  const source = (await page.locator(`[data-card="${tasks[0].id}"]`).boundingBox())!;
  const column = (await page.locator('[data-column="ready"]').boundingBox())!;
  await page.evaluate(() => ((window as any).__slow_events.length = 0));
  await page.mouse.move(source.x + 20, source.y + 10);
  await page.mouse.down();
  const steps = 120;
  const handler_times = await page.evaluate(() => {
    const times: number[] = [];
    (window as any).__handler_times = times;
    let start = 0;
    document.addEventListener("dragover", () => (start = performance.now()), true);
    window.addEventListener("dragover", () => times.push(performance.now() - start));
    return times.length;
  });
  void handler_times;
  for (let step = 0; step <= steps; step++) {
    await page.mouse.move(column.x + 40, column.y + 20 + ((Math.min(column.height, 1040) - 40) * step) / steps);
  }
  await page.mouse.up();
  await page.waitForTimeout(200);
  const slow = (await page.evaluate(() => (window as any).__slow_events)) as [string, number][];
  const handlers = (await page.evaluate(() => (window as any).__handler_times)) as number[];
  const drag_slow = slow.filter(([name]) => name.startsWith("drag"));
  console.log(
    `drag over a column of 300 cards: ${handlers.length} dragover events, longest handler ${Math.max(...handlers).toFixed(2)} ms, ` +
      `frames of 16 ms or more: ${drag_slow.length}${drag_slow.length ? ` (longest ${Math.max(...drag_slow.map(([, d]) => d))} ms)` : ""} [${load_average()}]`,
  );
  await backend.close();
}

async function ticker(): Promise<void> {
  const backend = await board_page(cards(1000, (i) => COLUMNS[i % COLUMNS.length]));
  await backend.page.evaluate(() => ((window as any).__ticks.length = 0));
  await backend.page.waitForTimeout(RUNS * 1000 + 500);
  const ticks = (await backend.page.evaluate(() => (window as any).__ticks)) as number[];
  console.log(`one tick with 1,000 tiles, every who line changing: ${summary(ticks)}`);
  await backend.close();
}

const FIGURES: Record<string, () => Promise<void>> = { draw: first_render, drag: drag_over_column, tick: ticker };
const chosen = process.argv.slice(2);
try {
  for (const [name, figure] of Object.entries(FIGURES)) if (chosen.length === 0 || chosen.includes(name)) await figure();
} finally {
  await close_browser();
}
