import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import { close_browser, dist, open_page, type FakeBackend } from "./fake-backend";
import { FILLED, TWO_REPOS, write_board } from "./board-fixture";

afterAll(close_browser);

const shots = join(dist, "..", "shots");

async function open_board(tasks = FILLED, handlers = {}, settings = {}): Promise<FakeBackend> {
  const backend = await open_page("index.html", handlers, (home) => write_board(home, TWO_REPOS, tasks, settings));
  await backend.page.setViewportSize({ width: 1400, height: 860 });
  await backend.ready;
  await backend.page.locator(".board-columns").waitFor();
  return backend;
}

async function shoot(backend: FakeBackend, name: string) {
  await mkdir(shots, { recursive: true });
  await backend.page.screenshot({ path: join(shots, `${name}.png`) });
}

describe("the board", () => {
  test("screenshots", async () => {
    const backend = await open_board();
    await backend.page.locator('[data-card="a0000001"]').waitFor();
    await shoot(backend, "board-filled");
    await backend.page.locator('[data-card="a0000002"]').click();
    await backend.page.waitForTimeout(300);
    await shoot(backend, "board-selected");
    expect(backend.problems).toEqual([]);
    await backend.close();
  });
});
