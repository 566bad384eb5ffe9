import { describe, expect, it } from "vitest";
import { column_geometry, drop_spot, type ColumnGeometry, type StripOrigin } from "../../../../src/features/board/view/drop-geometry";

// A column measured at the drag's start: three cards 100 px tall from the list's top at 40, in
// the strip's content coordinates; the strip sits 60 px down the window.
const column: ColumnGeometry = {
  left: 150,
  width: 132,
  middles: [
    { id: "a", middle: 90 },
    { id: "b", middle: 190 },
    { id: "c", middle: 290 },
  ],
  tops: new Map([
    ["a", 40],
    ["b", 140],
    ["c", 240],
  ]),
  end: 340,
};
const at_top: StripOrigin = { left: 0, top: 60, scroll_left: 0, scroll_top: 0 };
const scrolled: StripOrigin = { ...at_top, scroll_top: 150 };

describe("the drop spot from the geometry read as the drag started", () => {
  it.each<[string, StripOrigin, number, string | undefined, string | null, number]>([
    ["above the first middle", at_top, 60 + 60, undefined, "a", 40],
    ["between the first and second middles", at_top, 60 + 100, undefined, "b", 140],
    ["below the last middle: the end", at_top, 60 + 300, undefined, null, 340],
    ["over the dragged card: the card after it", at_top, 60 + 100, "b", "c", 240],
    // After a scroll of 150 px, the same window height lies 150 px further down the column.
    ["the same pointer after the strip scrolled", scrolled, 60 + 60, undefined, "c", 240],
    ["the end after the strip scrolled", scrolled, 60 + 160, undefined, null, 340],
  ])("%s", (_, origin, client_y, dragged, before, line_top) => {
    expect(drop_spot(column, origin, client_y, dragged)).toEqual({ before, line: { left: 150, top: line_top, width: 132 } });
  });
});

describe("a column's geometry from its list's place and its tiles' heights", () => {
  it("places each card below the ones above it and the gaps, mounted or not", () => {
    // The list at 40 in the strip's content; three tiles 100 px tall, 0 px apart: the column above.
    expect(column_geometry({ left: 150, top: 40, width: 132 }, { ids: ["a", "b", "c"], heights: [100, 100, 100], gap: 0 })).toEqual(column);
    const spaced = column_geometry({ left: 0, top: 10, width: 132 }, { ids: ["a", "b"], heights: [50, 84], gap: 4 });
    expect(spaced.middles).toEqual([
      { id: "a", middle: 35 },
      { id: "b", middle: 106 },
    ]);
    expect([...spaced.tops]).toEqual([
      ["a", 10],
      ["b", 64],
    ]);
    expect(spaced.end).toBe(148);
  });

  it("ends an empty column at its list's top", () => {
    expect(column_geometry({ left: 0, top: 40, width: 132 }, { ids: [], heights: [], gap: 4 }).end).toBe(40);
  });
});
