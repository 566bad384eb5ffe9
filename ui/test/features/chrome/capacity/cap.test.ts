import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import { AppController } from "../../../../src/features/chrome/app-controller";
import { fewer, set_cap } from "../../../../src/features/chrome/capacity/cap";
import { use_fixture, write_text } from "../../../fixture";

const f = use_fixture();
let app: AppController;
const stored = async () => (await f.store.settings.read_settings()).maxConcurrent;

beforeEach(async () => {
  await write_text(path.join(f.root, "active.json"), JSON.stringify({ maxConcurrent: 2 }));
  app = new AppController(f.store);
  app.board.set_cap(2);
});

describe("the cap stepper", () => {
  it.each([0, -1, 2.5, Number.NaN, Number.POSITIVE_INFINITY])("refuses %s and writes nothing", async (value) => {
    await set_cap(app, value);
    expect(app.board.cap).toBe(2);
    expect(await stored()).toBe(2);
  });

  it("puts a new cap in force and stores it; at one, fewer stays one", async () => {
    await set_cap(app, 5);
    expect([app.board.cap, await stored()]).toEqual([5, 5]);
    expect([fewer(1), fewer(5)]).toEqual([1, 4]);
  });
});
