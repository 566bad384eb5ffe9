import { expect, it } from "vitest";
import { for_each_at_most } from "../../src/ui/bounded-pool";

const tick = () => new Promise((resolve) => setTimeout(resolve, 1));

it("keeps at most the limit under way and runs every item", async () => {
  let running = 0;
  let most = 0;
  const done: number[] = [];
  await for_each_at_most([1, 2, 3, 4, 5, 6, 7], 3, async (item) => {
    most = Math.max(most, ++running);
    await tick();
    running--;
    done.push(item);
  });
  expect(most).toBe(3);
  expect(done.sort()).toEqual([1, 2, 3, 4, 5, 6, 7]);
});

it("starts nothing after a failure, and throws it once the items under way have settled", async () => {
  const started: number[] = [];
  let settled = 0;
  const run = for_each_at_most([1, 2, 3, 4, 5], 2, async (item) => {
    started.push(item);
    await tick();
    if (item === 1) throw new Error("one failed");
    await tick();
    settled++;
  });
  await expect(run).rejects.toThrow("one failed");
  expect(started).toEqual([1, 2]);
  expect(settled).toBe(1);
});
