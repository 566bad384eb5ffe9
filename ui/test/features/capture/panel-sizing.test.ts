import { describe, expect, it } from "vitest";
import { fit_on_screen, make_sizing, measured, resized } from "../../../src/features/capture/panel-sizing";

const seen = { width: 520, height: 180 };

describe("measured", () => {
  it("follows the content's height and keeps the width until the size is taken", () => {
    expect(measured(make_sizing(seen, false), 212)).toEqual({ seen: { width: 520, height: 212 }, taken: false });
    const taken = make_sizing(seen, true);
    expect(measured(taken, 212)).toBe(taken);
  });
});

describe("resized", () => {
  it.each<[string, { width: number; height: number }, boolean]>([
    ["the page's own height come back", { width: 520, height: 180 }, false],
    ["rounded by a pixel or two each way", { width: 522, height: 178 }, false],
    ["three pixels wider", { width: 523, height: 180 }, true],
    ["three pixels shorter", { width: 520, height: 177 }, true],
    ["a drag to a new size", { width: 700, height: 400 }, true],
  ])("%s: taken %s", (_, size, taken) => {
    expect(resized(make_sizing(seen, false), size)).toEqual({ seen: size, taken });
  });

  it("stays taken once taken, and measures against the last size it saw", () => {
    const dragged = resized(make_sizing(seen, false), { width: 700, height: 400 });
    expect(resized(dragged, { width: 700, height: 400 })).toEqual({ seen: { width: 700, height: 400 }, taken: true });
    // Small steps add up: each is compared with the size before it, not the first.
    const steps = [181, 182, 183, 184].reduce((sizing, height) => resized(sizing, { width: 520, height }), make_sizing(seen, false));
    expect(steps.taken).toBe(false);
  });
});

describe("fit_on_screen", () => {
  const screen = { availWidth: 1400, availHeight: 876 };
  it.each<[string, { width: number; height: number }, { width: number; height: number }]>([
    ["a size the screen holds", { width: 680, height: 400 }, { width: 680, height: 400 }],
    ["a size past the screen both ways", { width: 40000, height: 40000 }, { width: 1400, height: 876 }],
    ["a size past it one way", { width: 900, height: 32767 }, { width: 900, height: 876 }],
  ])("%s", (_, size, kept) => {
    expect(fit_on_screen(size, screen)).toEqual(kept);
  });
});
