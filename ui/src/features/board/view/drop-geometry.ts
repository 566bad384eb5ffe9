/**
 * Where the columns and their cards stand while a card is dragged, read from the page once per
 * column, so each dragover is arithmetic: reading a box there would lay the page out again for
 * every move of the pointer. Everything is in the strip's content coordinates, which a scroll of
 * the strip does not change.
 */

import { drop_before, type CardMiddle } from "./layout";

// Heights read as boxes and as the observer's sizes may differ in their last fraction of a pixel.
const SAME_HEIGHT_PX = 0.5;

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

/** A column read from the page: its geometry, and the height each of its tiles had then. */
interface MeasuredColumn {
  geometry: ColumnGeometry;
  heights: Map<HTMLElement, number>;
}

/** Reads a column's list and its cards from the page, in the strip's content coordinates. */
function measure_column(list: HTMLElement, origin: StripOrigin): MeasuredColumn {
  const to_content = (box: DOMRect) => ({
    left: box.left - origin.left + origin.scroll_left,
    top: box.top - origin.top + origin.scroll_top,
    bottom: box.bottom - origin.top + origin.scroll_top,
  });
  const own = list.getBoundingClientRect();
  const list_box = to_content(own);
  const cards = Array.from(list.querySelectorAll<HTMLElement>("[data-card]")).map((tile) => ({ tile, id: tile.dataset.card!, box: to_content(tile.getBoundingClientRect()) }));
  const geometry = {
    left: list_box.left,
    width: own.width,
    middles: cards.map(({ id, box }) => ({ id, middle: (box.top + box.bottom) / 2 })),
    tops: new Map(cards.map(({ id, box }) => [id, box.top])),
    end: cards.length > 0 ? cards[cards.length - 1].box.bottom : list_box.top,
  };
  return { geometry, heights: new Map(cards.map(({ tile, box }) => [tile, box.bottom - box.top])) };
}

/**
 * Tells which column's geometry no longer holds when one of its tiles changes height after it was
 * measured (a badge came, a line grew, a tile off screen was drawn for the first time). A list is
 * laid out as tall as its column, its tiles running on past it, so the tiles are watched, not the
 * lists. The sizes come with the observer's entries: nothing is read from the page for them.
 */
class TileHeights {
  private readonly known = new Map<Element, { height: number; column: string }>();
  private readonly observer: ResizeObserver;

  constructor(changed: (column: string) => void) {
    this.observer = new ResizeObserver((entries) => {
      const moved = new Set<string>();
      for (const entry of entries) {
        const known = this.known.get(entry.target);
        const height = entry.borderBoxSize[0].blockSize;
        if (known && Math.abs(height - known.height) > SAME_HEIGHT_PX) moved.add(known.column);
        if (known) known.height = height;
      }
      for (const column of moved) changed(column);
    });
  }

  /** Watches the column's tiles from the heights they were measured at. */
  watch(column: string, heights: ReadonlyMap<HTMLElement, number>): void {
    for (const [tile, height] of heights) {
      if (!this.known.has(tile)) this.observer.observe(tile);
      this.known.set(tile, { height, column });
    }
  }

  stop(): void {
    this.observer.disconnect();
  }
}

/**
 * What a drag knows of the page: the strip's origin, kept in step with its scrolling, and the
 * columns measured so far. A column is read when the pointer first comes over it, so starting a
 * drag reads almost nothing; it is read again after a column opened for the drag moved it, or one
 * of its tiles changed height.
 */
export class DragGeometry {
  private origin: StripOrigin | undefined;
  private readonly columns = new Map<string, ColumnGeometry>();
  private heights: TileHeights | undefined;

  constructor(private readonly strip: () => HTMLElement | null) {}

  /** Reads where the strip is, before the drag's own redraw changes anything. */
  start(): void {
    this.end();
    const element = this.strip();
    if (!element) return;
    this.origin = strip_origin(element);
    this.heights = new TileHeights((column) => {
      this.origin = undefined;
      this.columns.delete(column);
    });
  }

  /** The drop at that pointer height over the column's section; undefined while the page lacks the strip or the list. */
  spot(column: string, section: HTMLElement, client_y: number, dragged: string | undefined): DropSpot | undefined {
    const element = this.strip();
    const list = section.querySelector<HTMLElement>(".column-list");
    if (!element || !list) return undefined;
    const origin = (this.origin ??= strip_origin(element));
    let geometry = this.columns.get(column);
    if (!geometry) {
      const measured = measure_column(list, origin);
      geometry = measured.geometry;
      this.columns.set(column, geometry);
      this.heights?.watch(column, measured.heights);
    }
    return drop_spot(geometry, origin, client_y, dragged);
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
    this.heights?.stop();
    this.heights = undefined;
  }
}
