import { describe, expect, it } from "vitest";
import { stored_zoom, zoom_step, type ZoomKey } from "../../../src/features/chrome/zoom";

describe("zoom_step", () => {
  it.each<[number, ZoomKey, number]>([
    [1, "=", 1.1],
    [1, "+", 1.1],
    [1, "-", 0.9],
    [0.7, "=", 0.8],
    [0.8, "-", 0.7],
    [2.0, "=", 2.0],
    [2.0, "+", 2.0],
    [0.7, "-", 0.7],
    [1.5, "0", 1],
    [0.7, "0", 1],
    [1.25, "=", 1.4],
  ])("%f and %j give %f", (current, key, expected) => {
    expect(zoom_step(current, key)).toBe(expected);
  });

  it("steps in exact tenths all the way up and down", () => {
    let zoom = 0.7;
    const seen = [zoom];
    for (let i = 0; i < 14; i++) seen.push((zoom = zoom_step(zoom, "=")));
    expect(seen).toEqual([0.7, 0.8, 0.9, 1, 1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8, 1.9, 2, 2]);
    for (let i = 0; i < 14; i++) zoom = zoom_step(zoom, "-");
    expect(zoom).toBe(0.7);
  });
});

describe("stored_zoom", () => {
  it.each<[unknown, number]>([
    [1.3, 1.3],
    [0.7, 0.7],
    [2, 2],
    [0.69, 1],
    [2.01, 1],
    [0, 1],
    [-1, 1],
    [Number.NaN, 1],
    [Number.POSITIVE_INFINITY, 1],
    ["1.5", 1],
    [null, 1],
    [undefined, 1],
  ])("%j reads as %f", (value, expected) => {
    expect(stored_zoom(value)).toBe(expected);
  });
});
