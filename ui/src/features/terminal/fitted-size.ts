/**
 * The size in character cells a widget fitted to its container takes, found without opening a
 * widget: opening one lays out its screen, measures its font in the page and builds its
 * renderer, which held up asking the pane for its buffer. The arithmetic is the widget's own
 * (its measure of the font, its renderer's cell, its fit addon's division), so the size asked
 * for at opening is the size the widget settles at once it is in the page.
 */

/** A widget's default size before it is first fitted. */
const DEFAULT_COLS = 80;
const DEFAULT_ROWS = 24;
/** The fit addon never makes a widget smaller than this. */
const MINIMUM_COLS = 2;
const MINIMUM_ROWS = 1;
/** Room the fit addon keeps for the scroll bar of a widget that has scrollback (every view's does). */
const SCROLL_BAR_WIDTH = 14;
/** How many characters the widget measures when the page cannot measure text off screen. */
const MEASURE_REPEAT = 32;

export interface CellFont {
  fontFamily: string;
  fontSize: number;
}

export interface CellSize {
  cols: number;
  rows: number;
}

interface CharBox {
  width: number;
  height: number;
}

/** The widget's measure of one character: off screen where the page can, else a row of W's in the container. */
function measure_char(font: CellFont, container: HTMLElement): CharBox {
  const context = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(100, 100).getContext("2d") : null;
  if (context) {
    context.font = `${font.fontSize}px ${font.fontFamily}`;
    const measured = context.measureText("W");
    if ("fontBoundingBoxAscent" in measured && "fontBoundingBoxDescent" in measured) {
      return { width: measured.width, height: measured.fontBoundingBoxAscent + measured.fontBoundingBoxDescent };
    }
  }
  const sample = document.createElement("span");
  sample.textContent = "W".repeat(MEASURE_REPEAT);
  Object.assign(sample.style, { whiteSpace: "pre", fontKerning: "none", fontFamily: font.fontFamily, fontSize: `${font.fontSize}px` });
  container.appendChild(sample);
  const box = { width: sample.offsetWidth / MEASURE_REPEAT, height: sample.offsetHeight };
  sample.remove();
  return box;
}

/**
 * The cell in CSS pixels as the widget's renderer derives it for a screen of `size`: whole
 * device pixels per character, the screen's width rounded to CSS pixels, then shared out.
 * The cell's width thus depends a little on the number of columns.
 */
function cell_for(char: CharBox, dpr: number, size: CellSize): CharBox {
  const device_width = char.width * dpr;
  const device_height = Math.ceil(char.height * dpr);
  return {
    width: Math.round((device_width * size.cols) / dpr) / size.cols,
    height: Math.round((device_height * size.rows) / dpr) / size.rows,
  };
}

/**
 * The room the fit addon shares out in `container`: the container's size less the padding of
 * the widget's own element, which carries the classes "terminal" and "xterm" and so whatever
 * the page's styles give them; a stand-in with those classes is asked for it.
 */
function room_in(container: HTMLElement): CharBox {
  const outer = getComputedStyle(container);
  const stand_in = document.createElement("div");
  stand_in.className = "terminal xterm";
  container.appendChild(stand_in);
  const inner = getComputedStyle(stand_in);
  const padding = (side: string) => parseInt(inner.getPropertyValue(`padding-${side}`));
  const room = {
    width: Math.max(0, parseInt(outer.width)) - padding("left") - padding("right"),
    height: parseInt(outer.height) - padding("top") - padding("bottom"),
  };
  stand_in.remove();
  return room;
}

/** What the fit addon proposes for a widget of `size` in `room` CSS pixels. */
function fit_from(room: CharBox, char: CharBox, dpr: number, size: CellSize): CellSize {
  const cell = cell_for(char, dpr, size);
  return {
    cols: Math.max(MINIMUM_COLS, Math.floor((room.width - SCROLL_BAR_WIDTH) / cell.width)),
    rows: Math.max(MINIMUM_ROWS, Math.floor(room.height / cell.height)),
  };
}

/**
 * The size a widget with `font` settles at in `container`: fitted from its default size, then
 * fitted again while a fit still changes it (the cell's width moves with the column count).
 */
export function fitted_size(container: HTMLElement, font: CellFont): CellSize {
  const room = room_in(container);
  const char = measure_char(font, container);
  let size: CellSize = { cols: DEFAULT_COLS, rows: DEFAULT_ROWS };
  // Where the fit addon cannot fit (a box without a size, a font without a measure) the widget keeps its default.
  if (!(char.width > 0 && char.height > 0) || Number.isNaN(room.width) || Number.isNaN(room.height)) return size;
  const dpr = window.devicePixelRatio;
  for (let step = 0; step < 4; step++) {
    const next = fit_from(room, char, dpr, size);
    if (next.cols === size.cols && next.rows === size.rows) break;
    size = next;
  }
  return size;
}
