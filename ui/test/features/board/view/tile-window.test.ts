import { describe, expect, it } from "vitest";
import { band_around, band_holds, same_runs, tile_runs, tile_tops, type Band, type TileRun } from "../../../../src/features/board/view/tile-window";

// Ten tiles 100 px tall, 4 px apart: tile i spans [104 i, 104 i + 100).
const TEN = Array.from({ length: 10 }, () => 100);

describe("a column's mounted tiles and the spacers standing for the others", () => {
  it.each<[string, readonly number[], Band, number[], TileRun[]]>([
    ["every tile within the band", TEN, { top: -500, bottom: 2000 }, [], [{ from: 0, to: 10 }]],
    ["the band over the first three", TEN, { top: -50, bottom: 250 }, [], [{ from: 0, to: 3 }, { space: 6 * 104 + 100 }]],
    // Tile 3 ends at 412 and tile 6 starts at 624: both reach into the band's edges.
    ["the band in the middle", TEN, { top: 400, bottom: 625 }, [], [{ space: 2 * 104 + 100 }, { from: 3, to: 7 }, { space: 2 * 104 + 100 }]],
    ["a band that only touches a tile's edges leaves it out", TEN, { top: 100, bottom: 208 }, [], [{ space: 100 }, { from: 1, to: 2 }, { space: 7 * 104 + 100 }]],
    ["a kept tile far below stands between two spacers", TEN, { top: 0, bottom: 100 }, [8], [{ from: 0, to: 1 }, { space: 6 * 104 + 100 }, { from: 8, to: 9 }, { space: 100 }]],
    ["tiles of their own heights", [50, 200, 30], { top: 60, bottom: 70 }, [], [{ space: 50 }, { from: 1, to: 2 }, { space: 30 }]],
    ["an empty column", [], { top: 0, bottom: 1000 }, [], []],
  ])("%s", (_, heights, band, kept, runs) => {
    expect(tile_runs(heights, 4, band, new Set(kept))).toEqual(runs);
  });

  it("keeps every tile below a spacer where it would stand with every tile mounted", () => {
    const heights = [80, 120, 95, 60, 140, 84, 84, 100];
    const tops = tile_tops(heights, 6);
    const runs = tile_runs(heights, 6, { top: 400, bottom: 450 }, new Set([7]));
    // Lay the runs out as the list does: each piece, then the gap.
    let y = 0;
    const placed = new Map<number, number>();
    for (const run of runs) {
      if ("space" in run) y += run.space + 6;
      else for (let i = run.from; i < run.to; i++) (placed.set(i, y), (y += heights[i] + 6));
    }
    expect([...placed]).toEqual([...placed.keys()].map((i) => [i, tops[i]]));
    expect(y).toBe(tops[7] + heights[7] + 6);
  });

  it("tells runs that say the same from runs that do not", () => {
    expect(same_runs([{ from: 0, to: 3 }, { space: 10 }], [{ from: 0, to: 3 }, { space: 10 }])).toBe(true);
    expect(same_runs([{ from: 0, to: 3 }, { space: 10 }], [{ from: 0, to: 3 }, { space: 11 }])).toBe(false);
    expect(same_runs([{ from: 0, to: 3 }], [{ from: 0, to: 4 }])).toBe(false);
    expect(same_runs([{ space: 3 }], [{ from: 0, to: 3 }])).toBe(false);
  });
});

describe("the band around the strip's view", () => {
  it.each<[string, Band, number, boolean]>([
    ["the band made for the view", band_around(1000, 800), 1000, true],
    ["half a screen further down", band_around(1000, 800), 1400, true],
    ["more than half a screen down", band_around(1000, 800), 1401, false],
    ["half a screen further up", band_around(1000, 800), 600, true],
    ["more than half a screen up", band_around(1000, 800), 599, false],
  ])("%s holds: %s", (_, band, view_top, holds) => {
    expect(band_holds(band, view_top, 800)).toBe(holds);
  });
});
