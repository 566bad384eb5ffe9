/**
 * Figures of the board view in headless Chromium, printed (the built pages, the fake backend):
 *   - drawing 1,000 cards: the time from a change of the search that brings every card back to the
 *     next frame (every tile near the screen mounted, laid out and painted; the others stand as
 *     spacers of their heights);
 *   - a drag over a column of 300 cards, once the page has read what it reads after its first draw:
 *     its frames from the press to the drop as the animation frames' timestamps give them (one
 *     more than 20 ms after the one before missed a screen refresh), and the main thread's CPU
 *     time per frame from a Chromium trace, from the press to the drag's end (what the page's own
 *     work costs, however loaded the machine); then the longest task of the moved card's redraw;
 *     beside them, as printed before, the drag events whose Event Timing entries lasted 16 ms or
 *     more. An entry's duration runs from the event to the next paint after its handlers, so it
 *     holds the wait for the next refresh: a drag at a steady 60 frames a second still shows many;
 *   - one tick of the shared 1 s ticker with 1,000 tiles whose who lines change every second.
 * Run from ui/ after a page build: node test/run-module.mjs ../bench/ui/board-view-bench.ts [draw|drag|tick ...]
 * (no names: all three). Each figure is printed with the machine's load average at its end.
 */
import { TWO_REPOS, write_board } from "../../ui/pages-test/board-fixture";
import { close_browser, open_page, type FakeBackend } from "../../ui/pages-test/fake-backend";
import type { Task } from "../../ui/src/store/board-types";
import { FRAME_WORK_CATEGORIES, frame_work, longest_task_after, type FrameWork } from "./frame-work";
import { load_average } from "./machine-load";

type Page = FakeBackend["page"];

const COLUMNS = ["backlog", "ready", "development", "review"];
const RUNS = 10;
// A 60 Hz screen refreshes every 16.7 ms: a frame's work must stay under 16 ms, and a frame more
// than 20 ms after the one before missed a refresh.
const FRAME_MS = 16;
const LATE_FRAME_MS = 20;
const SETTLED_MS = 1000;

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

// Times each run of a 1 s interval's callback (the board's ticker is the page's only one); keeps
// the slow events, and when the page's last long task ended.
function instrument_page() {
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
  (window as any).__long_tasks_end = 0;
  new PerformanceObserver((list) => {
    for (const task of list.getEntries()) (window as any).__long_tasks_end = Math.max((window as any).__long_tasks_end, task.startTime + task.duration);
  }).observe({ type: "longtask", buffered: true });
}

/** Waits until the page has run no task of 50 ms or more for a second: what it reads after the first draw is read. */
async function settled(page: Page): Promise<void> {
  await page.waitForFunction((quiet) => performance.now() - (window as any).__long_tasks_end > quiet, SETTLED_MS, { timeout: 60_000, polling: 100 });
}

async function board_page(tasks: Task[]): Promise<FakeBackend> {
  const backend = await open_page("index.html", { machine_agents: () => 5 }, (home) => write_board(home, TWO_REPOS, tasks), instrument_page);
  await backend.page.setViewportSize({ width: 1920, height: 1080 });
  await backend.ready;
  // Every card is on the board once the column heads count them all (tiles far from the screen are not mounted).
  await backend.page.waitForFunction(
    (count) => Array.from(document.querySelectorAll(".column-count")).reduce((sum, head) => sum + Number(head.textContent), 0) === count,
    tasks.length,
    { timeout: 60_000, polling: 100 },
  );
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

/** Records the time of every animation frame from now until the drop. */
function record_frames(): void {
  const frames: number[] = [];
  let dropped = false;
  (window as any).__frames = frames;
  const frame = (time: number) => {
    if (dropped) return;
    frames.push(time);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  document.addEventListener("drop", () => (dropped = true), { capture: true, once: true });
}

/** The frames from the press to the drop: how many, and those that missed a refresh, with where they came. */
function frame_line(frames: number[]): string {
  const gaps = frames.slice(1).map((time, i) => ({ at: frames[i] - frames[0], gap: time - frames[i] }));
  const late = gaps.filter(({ gap }) => gap > LATE_FRAME_MS);
  const where = late.map(({ at, gap }) => `${gap.toFixed(0)} ms at +${at.toFixed(0)}`).join(", ");
  const span = frames[frames.length - 1] - frames[0];
  return `${gaps.length} frames over ${span.toFixed(0)} ms from the press to the drop, later than ${LATE_FRAME_MS} ms after the one before: ${late.length}${late.length ? ` (${where})` : ""}`;
}

/** The main thread's work per frame: the frames that took 16 ms of its CPU time or more, with where they came. */
function work_line(frames: FrameWork[]): string {
  const heavy = frames.filter(({ cpu }) => cpu >= FRAME_MS);
  const where = heavy.map(({ at, cpu, wall }) => `${cpu.toFixed(1)} ms (${wall.toFixed(1)} ms wall) at +${at.toFixed(0)}`).join(", ");
  const most = Math.max(...frames.map(({ cpu }) => cpu));
  return `${frames.length} frames from the press to the drag's end, ${FRAME_MS} ms of work or more: ${heavy.length}${heavy.length ? ` (${where})` : ""}; the most ${most.toFixed(1)} ms`;
}

/** Drags the column's first card down over the 300 cards of the next one, one move per step, and drops it. */
async function drag_down(page: Page, source: string, target: string): Promise<void> {
  const from = (await page.locator(source).boundingBox())!;
  const column = (await page.locator(target).boundingBox())!;
  const steps = 120;
  await page.mouse.move(from.x + 20, from.y + 10);
  await page.mouse.down();
  for (let step = 0; step <= steps; step++) {
    await page.mouse.move(column.x + 40, column.y + 20 + ((Math.min(column.height, 1040) - 40) * step) / steps);
  }
  await page.mouse.up();
}

async function drag_over_column(): Promise<void> {
  const tasks = cards(301, (i) => (i === 0 ? "backlog" : "ready"));
  const backend = await board_page(tasks);
  const page = backend.page;
  // The page goes on reading the project's files for a while after the cards are drawn: the drag comes after.
  await settled(page);
  await page.evaluate(() => {
    (window as any).__slow_events.length = 0;
    const times: number[] = [];
    (window as any).__handler_times = times;
    let start = 0;
    document.addEventListener("dragover", () => (start = performance.now()), true);
    window.addEventListener("dragover", () => times.push(performance.now() - start));
  });
  const browser = page.context().browser()!;
  await browser.startTracing(page, { categories: FRAME_WORK_CATEGORIES });
  await page.evaluate(record_frames);
  await drag_down(page, `[data-card="${tasks[0].id}"]`, '[data-column="ready"]');
  await page.locator(`[data-column="ready"] [data-card="${tasks[0].id}"]`).waitFor();
  await page.waitForTimeout(200);
  const trace = JSON.parse((await browser.stopTracing()).toString("utf8")).traceEvents;
  const slow = (await page.evaluate(() => (window as any).__slow_events)) as [string, number][];
  const handlers = (await page.evaluate(() => (window as any).__handler_times)) as number[];
  const frames = (await page.evaluate(() => (window as any).__frames)) as number[];
  const drag_slow = slow.filter(([name]) => name.startsWith("drag"));
  const redraw = longest_task_after(trace, "dragend");
  const figure = "drag over a column of 300 cards";
  console.log(`${figure}, the page's frames: ${frame_line(frames)} [${load_average()}]`);
  console.log(`${figure}, main-thread CPU time per frame (Chromium trace): ${work_line(frame_work(trace, "pointerdown", "dragend"))} [${load_average()}]`);
  console.log(`${figure}, then the moved card's redraw: its longest task ${redraw.cpu.toFixed(1)} ms CPU (${redraw.wall.toFixed(1)} ms wall) [${load_average()}]`);
  console.log(
    `${figure}, as printed before (Event Timing, to the next paint): ${handlers.length} dragover events, longest handler ${Math.max(...handlers).toFixed(2)} ms, ` +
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
