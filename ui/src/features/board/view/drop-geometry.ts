/**
 * Where the columns and their cards stand while a card is dragged, read from the page once when
 * the drag starts, so each dragover is arithmetic: reading a box there would lay the page out
 * again for every move of the pointer. Everything is in the strip's content coordinates, which a
 * scroll of the strip does not change.
 */

import { drop_before, type CardMiddle } from "./layout";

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

/** Reads a column's list and its cards from the page, in the strip's content coordinates. */
function measure_column(list: HTMLElement, origin: StripOrigin): ColumnGeometry {
  const to_content = (box: DOMRect) => ({
    left: box.left - origin.left + origin.scroll_left,
    top: box.top - origin.top + origin.scroll_top,
    bottom: box.bottom - origin.top + origin.scroll_top,
  });
  const own = list.getBoundingClientRect();
  const list_box = to_content(own);
  const cards = Array.from(list.querySelectorAll<HTMLElement>("[data-card]")).map((tile) => ({ id: tile.dataset.card!, box: to_content(tile.getBoundingClientRect()) }));
  return {
    left: list_box.left,
    width: own.width,
    middles: cards.map(({ id, box }) => ({ id, middle: (box.top + box.bottom) / 2 })),
    tops: new Map(cards.map(({ id, box }) => [id, box.top])),
    end: cards.length > 0 ? cards[cards.length - 1].box.bottom : list_box.top,
  };
}

/** Every column's geometry, read in one go while the page is laid out (as a drag starts). */
function measure_columns(strip: HTMLElement, origin: StripOrigin): Map<string, ColumnGeometry> {
  const columns = new Map<string, ColumnGeometry>();
  for (const section of Array.from(strip.querySelectorAll<HTMLElement>("[data-column]"))) {
    const list = section.querySelector<HTMLElement>(".column-list");
    if (list) columns.set(section.dataset.column!, measure_column(list, origin));
  }
  return columns;
}

/**
 * Calls `changed` when a tile of the strip changes height after this call (a badge came, a line
 * grew): geometry read before then no longer says where the cards below it are. A list is laid
 * out as tall as its column, its tiles running on past it, so the tiles are watched, not the
 * lists. Answers the function that stops watching.
 */
function watch_tile_heights(strip: HTMLElement, changed: () => void): () => void {
  const tiles = Array.from(strip.querySelectorAll<HTMLElement>("[data-card]"));
  const heights = new Map<Element, number>(tiles.map((tile) => [tile, tile.offsetHeight]));
  const observer = new ResizeObserver((entries) => {
    let moved = false;
    for (const { target } of entries) {
      const height = (target as HTMLElement).offsetHeight;
      if (heights.get(target) !== height) moved = true;
      heights.set(target, height);
    }
    if (moved) changed();
  });
  for (const tile of tiles) observer.observe(tile);
  return () => observer.disconnect();
}

/**
 * What a drag knows of the page: the strip's origin, kept in step with its scrolling, and the
 * columns measured so far. All is read as the drag starts; a column is read again after a column
 * opened for the drag moved it, and everything after a tile changed height.
 */
export class DragGeometry {
  private origin: StripOrigin | undefined;
  private readonly columns = new Map<string, ColumnGeometry>();
  private stop_watching: (() => void) | undefined;

  constructor(private readonly strip: () => HTMLElement | null) {}

  /** Reads every column, before the drag's own redraw changes anything, while reading the page costs no layout. */
  start(): void {
    this.end();
    const element = this.strip();
    if (!element) return;
    this.origin = strip_origin(element);
    for (const [column, geometry] of measure_columns(element, this.origin)) this.columns.set(column, geometry);
    this.stop_watching = watch_tile_heights(element, () => this.forget());
  }

  /** The drop at that pointer height over the column's section; undefined while the page lacks the strip or the list. */
  spot(column: string, section: HTMLElement, client_y: number, dragged: string | undefined): DropSpot | undefined {
    const element = this.strip();
    const list = section.querySelector<HTMLElement>(".column-list");
    if (!element || !list) return undefined;
    const origin = (this.origin ??= strip_origin(element));
    let geometry = this.columns.get(column);
    if (!geometry) {
      geometry = measure_column(list, origin);
      this.columns.set(column, geometry);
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
    this.forget();
    this.stop_watching?.();
    this.stop_watching = undefined;
  }

  private forget(): void {
    this.origin = undefined;
    this.columns.clear();
  }
}
