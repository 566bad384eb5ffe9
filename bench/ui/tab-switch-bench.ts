/**
 * Figure of the project tabs, printed: switching between two open projects of 500 cards each,
 * from the click on the other tab to that project's board drawn (its cards counted in the column
 * heads, the tiles near the screen in the page, and a frame painted), in the built main page in headless Chromium over a quiet machine.
 * Needs the built pages (VARNOK_UI_DIST, else ui/dist). Run from ui/: npm run bench:pages
 */
import { close_browser, open_page } from "../../ui/pages-test/fake-backend";
import { card } from "../../ui/pages-test/board-fixture";
import { state_root } from "../../ui/pages-test/state-root";

const CARDS = 500;
const SWITCHES = 40;
const TARGET_MS = 100;
const projects = [
  { id: "b0a1d001", name: "Alpha" },
  { id: "b0a1d002", name: "Beta" },
].map(({ id, name }) => ({
  id,
  name,
  cards: Array.from({ length: CARDS }, (_, i) => card(`${id.slice(4)}${i.toString(16).padStart(4, "0")}`, `${name} card ${i}`)),
}));

function summary(times: number[]): string {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, max ${sorted[sorted.length - 1].toFixed(1)} ms over ${times.length} switches`;
}

const backend = await open_page(
  "index.html",
  {},
  state_root({ activeProjectId: projects[0].id, openProjectIds: projects.map((project) => project.id) }, projects),
);
try {
  await backend.ready;
  const { page } = backend;
  const drawn = (name: string) => page.waitForFunction((name) => document.querySelector(".card")?.textContent?.startsWith(`${name} card 0`), name, { timeout: 60_000 });
  await drawn("Alpha");
  const times: number[] = [];
  for (let i = 0; i < SWITCHES; i++) {
    const to = i % 2 === 0 ? "Beta" : "Alpha";
    times.push(
      await page.evaluate(
        ([to, count]) =>
          new Promise<number>((resolve) => {
            const started = performance.now();
            const tab = Array.from(document.querySelectorAll<HTMLElement>(".project-tab .tab-name")).find((button) => button.textContent?.startsWith(to))!;
            tab.click();
            // Drawn: every card counted in the column heads and the first one's tile in the page (tiles far
            // from the screen stand as spacers, not in the page).
            const look = () => {
              const first = document.querySelector(".card");
              const counted = Array.from(document.querySelectorAll(".column-count")).reduce((sum, head) => sum + Number(head.textContent), 0);
              if (counted === count && first?.textContent?.startsWith(`${to} card 0`)) {
                // The frame that shows it has been painted once the next one begins.
                requestAnimationFrame(() => resolve(performance.now() - started));
              } else requestAnimationFrame(look);
            };
            look();
          }),
        [to, CARDS] as const,
      ),
    );
    // The opening goes on after the board is drawn (logs, sessions); let it settle before the next switch.
    await page.waitForTimeout(300);
  }
  // The first switch to each project reads its board file; later ones draw the board held from before.
  console.log(`switch to the other project's board (${CARDS} cards each), first visit: ${times[0].toFixed(1)} ms`);
  console.log(`switch to the other project's board (${CARDS} cards each): ${summary(times.slice(2))} (target <= ${TARGET_MS} ms)`);
  if (backend.problems.length > 0) console.log(`page problems: ${backend.problems.join("; ")}`);
} finally {
  await backend.close();
  await close_browser();
}
