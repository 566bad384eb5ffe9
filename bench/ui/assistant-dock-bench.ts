/**
 * Figure of the assistant dock in headless Chromium, printed (the built pages, the fake backend):
 * from a "propose" line appended to the open project's assistant log to the frame that shows its
 * confirmation card, through the log's change-driven read (the file watch, not the 1.5 s poll).
 * Run from ui/ after a page build: node test/run-module.mjs ../bench/ui/assistant-dock-bench.ts
 */
import { appendFile, mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import { card, TWO_REPOS, write_board } from "../../ui/pages-test/board-fixture";
import { close_browser, open_page } from "../../ui/pages-test/fake-backend";

const RUNS = 20;

async function main(): Promise<void> {
  const log = (home: string) => join(home, ".varnok", "projects", TWO_REPOS.id, "events", "assistant.jsonl");
  const backend = await open_page("index.html", {}, async (home) => {
    await write_board(home, TWO_REPOS, [card("c0000001", "Fix the login form")]);
    const board = join(home, ".varnok", "projects", TWO_REPOS.id, "board.json");
    await writeFile(board, JSON.stringify({ version: 2, tasks: [card("c0000001", "Fix the login form")], dockOpen: true }));
    await mkdir(join(home, ".varnok", "projects", TWO_REPOS.id, "events"), { recursive: true });
  });
  await backend.ready;
  await backend.page.locator(".dock.open textarea").waitFor({ timeout: 60_000 });
  const watch_of_log = () => backend.calls.find((call) => call.cmd === "plugin:fs|watch" && call.args.paths.includes(log(backend.home)));
  for (let tries = 0; !watch_of_log() && tries < 600; tries++) await new Promise((resolve) => setTimeout(resolve, 100));
  const watch_call = watch_of_log();
  if (!watch_call) throw new Error("the page does not watch the assistant log");
  const watch = { id: watch_call.args.onEvent as number, delay: watch_call.args.options.delayMs as number };
  const times: number[] = [];
  for (let run = 0; run < RUNS; run++) {
    const id = (0xa0000000 + run).toString(16);
    const line = { at: Math.floor(Date.now() / 1000), varnok: { type: "propose", id, tool: "move_task", args: { tasks: ["c0000001"], column: "review" } } };
    const shown = backend.page.evaluate(
      (count) =>
        new Promise<number>((resolve) => {
          const check = () => {
            if (document.querySelectorAll(".confirm").length >= count) requestAnimationFrame(() => resolve(Date.now()));
            else requestAnimationFrame(check);
          };
          check();
        }),
      run + 1,
    );
    const start = Date.now();
    await appendFile(log(backend.home), JSON.stringify(line) + "\n");
    // The shell's watcher reports a change once the file has been quiet for the watch's delay.
    await new Promise((resolve) => setTimeout(resolve, watch.delay));
    await backend.page.evaluate(([id, path]) => (window as any).__VARNOK_BRIDGE__._callback(id, { paths: [path] }), [watch.id, log(backend.home)] as const);
    const before = backend.calls.length;
    times.push((await shown) - start);
    if (process.env.DOCK_BENCH_CALLS) console.log(times.at(-1), backend.calls.slice(before).map((call) => call.cmd).join(" "));
  }
  const sorted = [...times].sort((a, b) => a - b);
  console.log(
    `propose line to confirmation card drawn: median ${sorted[Math.floor(RUNS / 2)]} ms, max ${sorted[RUNS - 1]} ms over ${RUNS} runs (the watch's 50 ms settling included)`,
  );
  if (backend.problems.length > 0) console.log(`page problems: ${backend.problems.join("; ")}`);
  await backend.close();
  await close_browser();
}

await main();
