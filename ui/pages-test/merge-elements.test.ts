import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import { ago, card, TWO_REPOS, write_board } from "./board-fixture";
import { expect_drawn } from "./drawn";
import { close_browser, open_page } from "./fake-backend";
import { quiet_backend } from "./quiet-backend";

afterAll(close_browser);

const ID = "e0000001";
// A machine busy with other builds answers slowly; the polls wait that long before they fail.
const SLOW_MACHINE = { timeout: 30_000 };
const REFUSED = "Merged, but pushing main failed. The merge is on the branch; only the remote is behind:\nold refusal";

/** The card branch's tip, which the queue records as the reviewed commit. */
const TIP = "7".repeat(40);

/**
 * Git as a repo answers when the card's branch conflicts with its target (the queue pauses at
 * the probe) and origin refuses every push.
 */
function git_run(args: Record<string, any>) {
  const [command] = args.args;
  if (command === "rev-parse" && args.args.includes(`refs/heads/varnok/${ID}-land-the-parser^{commit}`)) return { code: 0, stdout: `${TIP}\n`, stderr: "" };
  if (command === "cat-file") return { code: 0, stdout: "commit\n", stderr: "" };
  if (command === "merge-tree") return { code: 1, stdout: "", stderr: "" };
  if (command === "remote") return { code: 0, stdout: "origin\n", stderr: "" };
  if (command === "push") return { code: 1, stdout: "", stderr: " ! [remote rejected] main -> main (main is protected)\n" };
  return quiet_backend().git_run(args);
}

test("an Approved card's merge flags, rows, order and push", { timeout: 120_000 }, async () => {
  const approved = card(ID, "Land the parser", {
    column: "approved",
    repos: ["api", "web"],
    baseByRepo: { api: "main", web: "main" },
    started: false,
    ranAt: ago(3),
    branch: `varnok/${ID}-land-the-parser`,
    mergeStateByRepo: { api: "merged" },
    pushFailedByRepo: { web: REFUSED },
  });
  const backend = await open_page("index.html", { git_run }, (home) => write_board(home, TWO_REPOS, [approved]));
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  const tile = backend.page.locator(`[data-card="${ID}"]`);
  await tile.waitFor();
  const saved = async () => JSON.parse(await readFile(join(backend.home, ".varnok/projects", TWO_REPOS.id, "board.json"), "utf8")).tasks[0];

  await expect.poll(() => tile.locator(".landed-flag").allTextContents(), SLOW_MACHINE).toEqual([" 1 / 2 LANDED", " NOT PUSHED"]);
  await expect.poll(() => tile.locator(".recovery button").allTextContents(), SLOW_MACHINE).toEqual(["Retry merge", "Push web"]);

  await tile.locator(".expand").click();
  await expect.poll(() => tile.locator(".merge-row").allTextContents(), SLOW_MACHINE).toEqual(["api→ main MERGED", "web→ mainQUEUEDNOT PUSHED"]);
  await expect_drawn(tile.locator(".merge-rows > .merge-why"));
  expect(await tile.locator(".merge-rows > .merge-why").textContent()).toBe("Conflicts with main. Rebase onto main to continue.");
  expect(await tile.locator(".merge-actions button").allTextContents()).toEqual(["Reveal api", "Reveal web"]);
  expect(await tile.locator(".landed-flag").count()).toBe(0);

  await tile.locator('.merge-row[data-repo="web"] .merge-handle').dragTo(tile.locator('.merge-row[data-repo="api"]'));
  await expect.poll(async () => (await saved()).mergeOrder, SLOW_MACHINE).toEqual(["web", "api"]);
  await expect.poll(() => tile.locator(".merge-name").allTextContents(), SLOW_MACHINE).toEqual(["web", "api"]);

  await tile.locator(".recovery button", { hasText: "Push web" }).click();
  await expect.poll(() => backend.page.locator(".toast-reply").allTextContents(), SLOW_MACHINE).toEqual(["Still refused web. git's message is on the card."]);
  await expect_drawn(backend.page.locator(".toast-reply"));
  await expect.poll(async () => (await saved()).pushFailedByRepo.web, SLOW_MACHINE).toContain("main is protected");
  await backend.close();
});
