/**
 * Where the columns and their cards stand while a card is dragged, read from the page once per
 * column, so each dragover is arithmetic: reading a box there would lay the page out again for
 * every move of the pointer. Everything is in the strip's content coordinates, which a scroll of
 * the strip does not change.
 */

import { drop_before, type CardMiddle } from "./layout";
import type { TileSizes } from "./tile-sizes";
import { tile_tops } from "./tile-window";

/** A column's card list: its box, and where its cards stand. */
export interface ColumnGeometry {
  left: number;
  width: number;
  middles: CardMiddle[];
  tops: ReadonlyMap<string, number>;
  /** Where a card dropped at the end would go: below the last card, or the list's top. */
  end: number;
}

/** Where the strip's content is, in the viewport, at a scroll position. */
export interface StripOrigin {
  left: number;
  top: number;
  scroll_left: number;
  scroll_top: number;
}

/** The drop a pointer height makes in a column, and where its line goes. */
export interface DropSpot {
  before: string | null;
  /** The line's box in the strip's content coordinates. */
  line: { left: number; top: number; width: number };
}

/** A viewport height as a height in the strip's content. */
export function content_y(origin: StripOrigin, client_y: number): number {
  return client_y - origin.top + origin.scroll_top;
}

/** The drop at that pointer height over the column: before the first card below it (the dragged one left out), else at the end. */
export function drop_spot(geometry: ColumnGeometry, origin: StripOrigin, client_y: number, dragged: string | undefined): DropSpot {
  const before = drop_before(geometry.middles, content_y(origin, client_y), dragged);
  const top = before === null ? geometry.end : (geometry.tops.get(before) ?? geometry.end);
  return { before, line: { left: geometry.left, top, width: geometry.width } };
}

/** The strip's origin as it stands now (one read of the page). */
function strip_origin(strip: HTMLElement): StripOrigin {
  const box = strip.getBoundingClientRect();
  return { left: box.left, top: box.top, scroll_left: strip.scrollLeft, scroll_top: strip.scrollTop };
}

/** A column's cards top to bottom, with their tiles' heights and the gap between them. */
export interface ColumnTiles {
  ids: readonly string[];
  heights: readonly number[];
  gap: number;
}

/** A column's cards as drawn now, with the keys their tiles' heights are kept under. */
export interface DrawnTiles extends ColumnTiles {
  keys: readonly string[];
}

/**
 * A column's geometry from its list's place in the strip's content: its cards placed down the list
 * by their tiles' heights, mounted or not (a tile off screen stands as a spacer of its height).
 */
export function column_geometry(list: { left: number; top: number; width: number }, tiles: ColumnTiles): ColumnGeometry {
  const tops = tile_tops(tiles.heights, tiles.gap).map((offset) => list.top + offset);
  const last = tiles.ids.length - 1;
  return {
    left: list.left,
    width: list.width,
    middles: tiles.ids.map((id, i) => ({ id, middle: tops[i] + tiles.heights[i] / 2 })),
    tops: new Map(tiles.ids.map((id, i) => [id, tops[i]])),
    end: last >= 0 ? tops[last] + tiles.heights[last] : list.top,
  };
}

/** Reads the column's list box from the page (its one read) and places its cards in it. */
function measure_column(list: HTMLElement, origin: StripOrigin, tiles: ColumnTiles): ColumnGeometry {
  const own = list.getBoundingClientRect();
  return column_geometry({ left: own.left - origin.left + origin.scroll_left, top: own.top - origin.top + origin.scroll_top, width: own.width }, tiles);
}

/**
 * What a drag knows of the page: the strip's origin, kept in step with its scrolling, and the
 * columns measured so far. A column is read when the pointer first comes over it, so starting a
 * drag reads almost nothing; it is read again after a column opened for the drag moved it, or one
 * of its tiles changed height.
 */
export class DragGeometry {
  private origin: StripOrigin | undefined;
  private readonly columns = new Map<string, { geometry: ColumnGeometry; keys: ReadonlySet<string> }>();
  private stop_listening: (() => void) | undefined;

  /** `tiles` answers a column's cards and heights as drawn now, and the keys its heights are kept under. */
  constructor(
    private readonly strip: () => HTMLElement | null,
    private readonly sizes: TileSizes,
    private readonly tiles: (column: string) => DrawnTiles,
  ) {}

  /** Reads where the strip is, before the drag's own redraw changes anything. */
  start(): void {
    this.end();
    const element = this.strip();
    if (!element) return;
    this.origin = strip_origin(element);
    this.stop_listening = this.sizes.listen((changed) => {
      for (const [column, { keys }] of this.columns) {
        if (![...changed].some((key) => keys.has(key))) continue;
        this.origin = undefined;
        this.columns.delete(column);
      }
    });
  }

  /** The drop at that pointer height over the column's section; undefined while the page lacks the strip or the list. */
  spot(column: string, section: HTMLElement, client_y: number, dragged: string | undefined): DropSpot | undefined {
    const element = this.strip();
    const list = section.querySelector<HTMLElement>(".column-list");
    if (!element || !list) return undefined;
    const origin = (this.origin ??= strip_origin(element));
    let measured = this.columns.get(column);
    if (!measured) {
      const tiles = this.tiles(column);
      measured = { geometry: measure_column(list, origin, tiles), keys: new Set(tiles.keys) };
      this.columns.set(column, measured);
    }
    return drop_spot(measured.geometry, origin, client_y, dragged);
  }

  /** The strip scrolled: the origin follows, the columns stay as measured. */
  scrolled(): void {
    const element = this.strip();
    if (this.origin && element) this.origin = { ...this.origin, scroll_left: element.scrollLeft, scroll_top: element.scrollTop };
  }

  /** A column opened for the drag moved the columns after it: each is read again when the pointer comes over it. */
  columns_moved(): void {
    this.columns.clear();
  }

  end(): void {
    this.origin = undefined;
    this.columns.clear();
    this.stop_listening?.();
    this.stop_listening = undefined;
  }
}
