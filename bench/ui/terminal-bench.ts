/**
 * Figures of the terminal view in the built page (headless Chromium, the fake backend), printed:
 *   - attach with a full 256 KiB buffer: from the Terminal toggle to the end of the frame that draws
 *     its last line, and its parts: until the view asks for its pane, until the pane's buffer reaches
 *     it (the test backend's answer over the browser's debugging protocol), until that frame is
 *     drawn. Beside it the figure as first measured: the buffer passed by the driver's own argument
 *     passing rather than as the shell sends it, and the time taken at the start of the next frame;
 *   - a burst (100 MB unless a size in MB is given): the page's longest task, the time until a key
 *     typed during it reaches the backend, and how long the burst takes to draw.
 * Each figure is printed with the machine's load average, as the machine may be shared.
 * Run from ui/ after a build: node test/run-module.mjs ../bench/ui/terminal-bench.ts [burst MB]
 */
import { performance as clock } from "node:perf_hooks";
import { close_browser, type FakeBackend } from "../../ui/pages-test/fake-backend";
import { CARD } from "../../ui/pages-test/started-card";
import { open_started_card } from "../../ui/pages-test/terminal-page";
import { chunk, chunk_count } from "../../ui/pages-test/terminal-stream";
import { load_average } from "./machine-load";

const BUFFER = 256 * 1024;
const MARK = "end of the buffered output";
const BURST_MB = Number(process.argv[2] ?? 100);


/** A pane's last 256 KiB as a session host keeps it: coloured build lines, then a last line to look for. */
function buffered_output(): string {
  let text = "";
  for (let i = 0; text.length < BUFFER - 64; i++) text += `\x1b[32m✓\x1b[0m compiled src/module_${i % 300}.ts in ${i % 97} ms\r\n`;
  return `${text}${MARK}\r\n`;
}

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms over ${times.length}`;
}

async function open_card(on_open: (backend: FakeBackend, id: string) => void): Promise<FakeBackend> {
  const backend = await open_started_card((opened, view) => on_open(opened, view.id));
  await backend.page.setViewportSize({ width: 1400, height: 900 });
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  await backend.page.locator(".session-toggle").waitFor();
  return backend;
}

/** How the pane's buffer reaches the page: as the shell sends it (a script of literals), or by the driver's own argument passing. */
type Delivery = "as the shell sends it" | "by the driver's argument passing";

function send_buffer(backend: FakeBackend, id: string, delivery: Delivery): void {
  const event: [string, string] = [`pty:${id}`, buffered_output()];
  if (delivery === "as the shell sends it") void backend.emit(...event);
  else void backend.page.evaluate((list) => (window as any).__VARNOK_BRIDGE__._events(list), [event]);
}

interface AttachTimes {
  /** From the toggle to the end of the frame that drew the buffer's last line. */
  drawn: number;
  /** From the toggle to the start of the next frame, where the check polling each frame first saw the line. */
  seen: number;
  /** From the toggle to the view's pty_open, and to the buffer's arrival. */
  asked: number;
  arrived: number;
}

async function attach_once(delivery: Delivery): Promise<AttachTimes> {
  const backend = await open_card((b, id) => send_buffer(b, id, delivery));
  const times = await backend.page.evaluate(async (mark) => {
    const toggle = Array.from(document.querySelectorAll(".session-toggle button")).find((button) => button.textContent === "Terminal") as HTMLElement;
    // The buffer's arrival is heard by a listener after the view's own (so with what the view does with it at once).
    let asked = NaN;
    let arrived = NaN;
    let drawn = NaN;
    document.addEventListener("varnok:post", (event) => {
      const message = JSON.parse((event as CustomEvent).detail);
      if (message.kind !== "invoke" || message.cmd !== "pty_open") return;
      asked = performance.now() - start;
      (window as any).__VARNOK_BRIDGE__.listen(`pty:${message.args.id}`, () => (arrived = Number.isNaN(arrived) ? performance.now() - start : arrived));
    });
    // The rows take the line inside a frame's update; a message posted then is taken once that frame's drawing is done.
    const frame_done = new MessageChannel();
    frame_done.port1.onmessage = () => (drawn = performance.now() - start);
    const rows_changed = new MutationObserver(() => {
      if (!Number.isNaN(drawn) || !document.querySelector(".xterm-rows")?.textContent?.includes(mark)) return;
      rows_changed.disconnect();
      frame_done.port2.postMessage(null);
    });
    rows_changed.observe(document.body, { childList: true, subtree: true, characterData: true });
    const start = performance.now();
    toggle.click();
    return new Promise<AttachTimes>((resolve) => {
      const look = () => {
        const rows = document.querySelector(".xterm-rows");
        if (rows?.textContent?.includes(mark) && !Number.isNaN(drawn)) resolve({ drawn, seen: performance.now() - start, asked, arrived });
        else requestAnimationFrame(look);
      };
      look();
    });
  }, MARK);
  await backend.close();
  return times;
}

async function bench_attach(delivery: Delivery): Promise<void> {
  const runs: AttachTimes[] = [];
  for (let run = 0; run < 7; run++) runs.push(await attach_once(delivery));
  const of = (pick: (times: AttachTimes) => number) => summary(runs.map(pick));
  console.log(`terminal view, attach with a full 256 KiB buffer sent ${delivery}, to the end of the frame that draws its last line: ${of((t) => t.drawn)}  [limit 50 ms]  (${load_average()})`);
  console.log(`  to the next frame, where a check each frame first sees that line (the figure as measured before): ${of((t) => t.seen)}`);
  console.log(`  of which until the view asked for its pane: ${of((t) => t.asked)}`);
  console.log(`  then until the test backend's buffer event reached the view: ${of((t) => t.arrived - t.asked)}`);
  console.log(`  then until the frame was drawn: ${of((t) => t.drawn - t.arrived)}`);
}

async function bench_burst(): Promise<void> {
  let view = "";
  // As the session host does, the view's first event is the pane's buffer: empty here.
  const backend = await open_card((b, id) => {
    view = id;
    void b.emit(`pty:${id}`, "");
  });
  const { page } = backend;
  await page.locator(".session-toggle button", { hasText: "Terminal" }).click();
  while (!view) await new Promise((resolve) => setTimeout(resolve, 20));
  await page.evaluate(() => {
    (window as any).__longest = 0;
    (window as any).__key_waits = [];
    document.addEventListener("keydown", (event) => (window as any).__key_waits.push(performance.now() - event.timeStamp), true);
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) (window as any).__longest = Math.max((window as any).__longest, entry.duration);
    }).observe({ type: "longtask" });
  });
  const writes = () => backend.calls.filter((call) => call.cmd === "pty_write" && call.args.id === view);
  /** Chunks drawn so far: each answers a cursor report. */
  const reports = () => writes().filter((call) => call.args.data.endsWith("R")).length;
  const chunks = chunk_count(BURST_MB * 1024 * 1024);
  const start = clock.now();
  // As the session host does, the backend keeps at most a few events ahead of what the page has taken.
  const burst = (async () => {
    for (let k = 0; k < chunks; k++) {
      while (reports() < k - 64) await new Promise((resolve) => setTimeout(resolve, 2));
      void backend.emit(`pty:${view}`, chunk(k));
    }
  })();
  // Keys go to the focused widget as a person types them: a locator's press would first wait for
  // the element to stand still over several frames, which measures the test's driver.
  await page.locator(".xterm-helper-textarea").focus();
  const latencies: number[] = [];
  for (let i = 0; reports() < chunks; i++) {
    const key = "abcdefghij"[i % 10];
    const seen = writes().filter((call) => call.args.data === key).length;
    const pressed = clock.now();
    await page.keyboard.press(key);
    while (writes().filter((call) => call.args.data === key).length === seen) await new Promise((resolve) => setTimeout(resolve, 1));
    latencies.push(clock.now() - pressed);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  await burst;
  const drawn = clock.now() - start;
  const longest = await page.evaluate(() => (window as any).__longest as number);
  const key_waits = await page.evaluate(() => (window as any).__key_waits as number[]);
  await backend.close();
  console.log(`terminal view, ${BURST_MB} MB burst (${chunks} events of 64 KiB), ${load_average()}:`);
  console.log(`  drawn in ${(drawn / 1000).toFixed(1)} s (${(BURST_MB / (drawn / 1000)).toFixed(1)} MB/s)`);
  console.log(`  the page's longest task: ${longest.toFixed(0)} ms  [limit 50 ms]`);
  console.log(`  a key typed during the burst, to its pty_write at the backend: ${summary(latencies)}  [limit 100 ms]`);
  console.log(`  of which a key waited in the page for its handler: ${summary(key_waits)}`);
}

async function main(): Promise<void> {
  try {
    await bench_attach("as the shell sends it");
    // Before the test backend sent its events as the shell does, the figure was measured so.
    await bench_attach("by the driver's argument passing");
    await bench_burst();
  } finally {
    await close_browser();
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
