/**
 * Figures of long Markdown, printed:
 *   - in Node, the Markdown renderer's own cost (parse and render to text) for one part of
 *     `MARKDOWN_PART` characters and for a whole megabyte at once, as the pages drew it before;
 *   - in headless Chromium (the built pages, the fake backend), a card whose opening prompt is a
 *     megabyte: the longest main-thread task after the click on the Task tab (the first part and
 *     "Show all" drawn), and after the click on "Show all" the longest task while the rest comes in,
 *     with the time until the last part is drawn. Tasks by CPU time from a Chromium trace.
 * Run from ui/ after a page build: node test/run-module.mjs ../bench/ui/markdown-bench.ts
 */
import { createRequire } from "node:module";
import { ago, card, TWO_REPOS, write_board } from "../../ui/pages-test/board-fixture";
import { close_browser, open_page } from "../../ui/pages-test/fake-backend";
import { MARKDOWN_PART } from "../../ui/src/ui/MarkdownView";
import { FRAME_WORK_CATEGORIES, longest_task_after } from "./frame-work";
import { load_average } from "./machine-load";

const RUNS = 3;

// React as the pages' modules find it (this folder has no packages of its own).
const from_ui = createRequire(new URL("../../ui/package.json", import.meta.url));
const { createElement } = from_ui("react") as { createElement(type: unknown, props: object, text: string): unknown };
const { renderToStaticMarkup } = from_ui("react-dom/server") as { renderToStaticMarkup(element: unknown): string };

const BODY = Array.from({ length: 2_000 }, (_, i) => `## Section ${i}\n\nWords of section ${i}, ${"and *more* words ".repeat(30)}\n\n- a list item\n- another\n\n`).join("");

function median(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms over ${times.length} runs`;
}

/** The CPU time of parsing and rendering the text to HTML text, as the pages' renderer does. */
async function render_cost(text: string, runs: number): Promise<string> {
  const { default: ReactMarkdown } = await import("../../ui/node_modules/react-markdown/index.js");
  const { default: remarkGfm } = await import("../../ui/node_modules/remark-gfm/index.js");
  const times: number[] = [];
  for (let run = 0; run < runs; run++) {
    const start = process.cpuUsage();
    renderToStaticMarkup(createElement(ReactMarkdown, { remarkPlugins: [remarkGfm], skipHtml: true }, text));
    const used = process.cpuUsage(start);
    times.push((used.user + used.system) / 1000);
  }
  return median(times);
}

async function page_figures(): Promise<void> {
  const long = card("f0000002", "Long", { column: "development", ranAt: ago(3), started: true, branch: "varnok/f0000002-long", body: BODY });
  const opened: number[] = [];
  const rest: number[] = [];
  const all: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const backend = await open_page("index.html", {}, (home) => write_board(home, TWO_REPOS, [long]));
    await backend.page.setViewportSize({ width: 1400, height: 860 });
    await backend.ready;
    const page = backend.page;
    await page.locator('[data-card="f0000002"]').click();
    const browser = page.context().browser()!;
    await browser.startTracing(page, { categories: FRAME_WORK_CATEGORIES });
    await page.locator(".review-pane .pane-tabs button", { hasText: "Task" }).click();
    await page.locator(".opening-prompt .markdown-show-all").waitFor();
    await page.waitForTimeout(300);
    opened.push(longest_task_after(JSON.parse((await browser.stopTracing()).toString("utf8")).traceEvents, "click").cpu);

    await browser.startTracing(page, { categories: FRAME_WORK_CATEGORIES });
    const clicked = Date.now();
    await page.locator(".opening-prompt .markdown-show-all").click();
    // Asked four times a second of the last group alone: a locator's polling of every heading
    // would be the page's longest task itself.
    await page.waitForFunction(() => document.querySelector(".opening-prompt")?.lastElementChild?.textContent?.includes("Section 1999"), undefined, { polling: 250, timeout: 300_000 });
    all.push(Date.now() - clicked);
    await page.waitForTimeout(300);
    rest.push(longest_task_after(JSON.parse((await browser.stopTracing()).toString("utf8")).traceEvents, "click").cpu);
    await backend.close();
  }
  console.log(`a megabyte opening prompt, the Task tab opened: longest main-thread task ${median(opened)} CPU [${load_average()}]`);
  console.log(`then Show all: longest main-thread task while the rest is drawn ${median(rest)} CPU [${load_average()}]`);
  console.log(`then Show all: click to the last part drawn ${median(all)} [${load_average()}]`);
}

console.log(`Markdown rendered in Node, one part of ${MARKDOWN_PART} characters: ${await render_cost(BODY.slice(0, MARKDOWN_PART), 20)} CPU [${load_average()}]`);
console.log(`Markdown rendered in Node, the whole ${(BODY.length / 1e6).toFixed(2)} MB at once: ${await render_cost(BODY, 3)} CPU [${load_average()}]`);
try {
  await page_figures();
} finally {
  await close_browser();
}
