import { mkdir } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, expect, test } from "vitest";
import symbol_table from "../src/features/terminal/fonts/agent-symbols.json";
import { close_browser, dist, type FakeBackend } from "./fake-backend";
import { open_terminal } from "./terminal-page";

afterAll(close_browser);

/** A code point no font has: the terminal draws it as the missing-glyph box, as it draws a symbol without a glyph. */
const NO_GLYPH = "\u{10FFFD}";
const BACKGROUND = [0x14, 0x16, 0x1a];
/** How far apart two pixels' channels are before they count as different: anti-aliasing aside. */
const UNLIKE = 40;

interface Symbol {
  kind: string;
  symbol: string;
}

const SYMBOLS: Symbol[] = Object.entries(symbol_table).flatMap(([kind, symbols]) => [...symbols].map((symbol) => ({ kind, symbol })));
const named = ({ kind, symbol }: Symbol) => `${kind}: U+${symbol.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")} ${symbol}`;

/** Cells two columns apart, neighbours in different colours: each cell's text is an element of its own. */
const in_cells = (cells: string[]) => cells.map((cell, k) => `\x1b[${k % 2 ? 36 : 33}m${cell} `).join("") + "\x1b[0m";

interface Cell {
  /** The screen row (0: the missing-glyph boxes, 1: letters, then the symbols) and the cell's place in it. */
  row: number;
  place: number;
}

interface Screen {
  left: number;
  top: number;
  cell_width: number;
  row_height: number;
  /** The page's JetBrains Mono at the terminal's size: the width of "W" and the height of its line. */
  letter_width: number;
  line_height: number;
  /** Where each symbol's element begins, and the letter's in the same cell of the letters' row. */
  starts: number[];
  letter_starts: number[];
  /** Each symbol's element among its row's: the spaces between symbols may have elements of their own. */
  elements: number[];
}

/** The drawn screen's measures, read from its rows. */
function measure_screen(page: FakeBackend["page"], cells: Cell[], cols: number): Promise<Screen> {
  return page.evaluate(
    async ({ cells, cols }) => {
      const screen = document.querySelector(".terminal-host .xterm-rows")!;
      const rows = Array.from(screen.children) as HTMLElement[];
      const box = screen.getBoundingClientRect();
      const context = new OffscreenCanvas(1, 1).getContext("2d")!;
      context.font = '13px "JetBrains Mono"';
      const letter = context.measureText("W");
      const element = ({ row, place }: { row: number; place: number }) => Array.from(rows[row].children).filter((child) => child.textContent!.trim() !== "")[place];
      const start = (cell: { row: number; place: number }) => element(cell).getBoundingClientRect().left;
      return {
        left: box.left,
        top: box.top,
        cell_width: rows[0].getBoundingClientRect().width / cols,
        row_height: rows[0].getBoundingClientRect().height,
        letter_width: letter.width,
        line_height: letter.fontBoundingBoxAscent + letter.fontBoundingBoxDescent,
        starts: cells.map(start),
        letter_starts: cells.map(({ place }) => start({ row: 1, place })),
        elements: cells.map((cell) => Array.from(rows[cell.row].children).indexOf(element(cell))),
      };
    },
    { cells, cols },
  );
}

/** The fonts that drew each symbol's element that are not the page's own: the system's. */
async function system_fonts(page: FakeBackend["page"], cells: Cell[], elements: number[]): Promise<string[][]> {
  const devtools = await page.context().newCDPSession(page);
  await devtools.send("DOM.enable");
  await devtools.send("CSS.enable");
  const { root } = await devtools.send("DOM.getDocument", { depth: -1 });
  const found: string[][] = [];
  for (const [k, { row }] of cells.entries()) {
    const { nodeId } = await devtools.send("DOM.querySelector", {
      nodeId: root.nodeId,
      selector: `.terminal-host .xterm-rows > div:nth-child(${row + 1}) > :nth-child(${elements[k] + 1})`,
    });
    const { fonts } = await devtools.send("CSS.getPlatformFontsForNode", { nodeId });
    found.push(fonts.filter((font) => !font.isCustomFont).map((font) => font.familyName));
  }
  return found;
}

/** The RGBA pixels of each box of a screenshot, read back in the page. */
function pixels_of(page: FakeBackend["page"], png: Buffer, boxes: { x: number; y: number; width: number; height: number }[]): Promise<number[][]> {
  return page.evaluate(
    async ({ png, boxes }) => {
      const bytes = Uint8Array.from(atob(png), (char) => char.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
      const context = new OffscreenCanvas(image.width, image.height).getContext("2d")!;
      context.drawImage(image, 0, 0);
      return boxes.map(({ x, y, width, height }) => [...context.getImageData(x, y, width, height).data]);
    },
    { png: png.toString("base64"), boxes },
  );
}

/** How many pixels of an RGBA box are unlike the colour `colour_at` gives for their offset. */
function unlike(pixels: number[], colour_at: (offset: number) => ArrayLike<number>): number {
  let count = 0;
  for (let offset = 0; offset < pixels.length; offset += 4) {
    const colour = colour_at(offset);
    if ([0, 1, 2].some((channel) => Math.abs(pixels[offset + channel] - colour[channel]) > UNLIKE)) count++;
  }
  return count;
}

test("every symbol the agents print is drawn by the page's own fonts, as a glyph on the letters' cells, never as the missing-glyph box", async () => {
  const { backend, view } = await open_terminal();
  const { id, cols, rows } = await view;
  const per_row = Math.floor(cols / 2);
  const symbol_rows = Math.ceil(SYMBOLS.length / per_row);
  expect(2 + symbol_rows, "the screen holds every symbol").toBeLessThanOrEqual(rows);
  const cells: Cell[] = SYMBOLS.map((_, k) => ({ row: 2 + Math.floor(k / per_row), place: k % per_row }));
  const lines = [in_cells(Array(per_row).fill(NO_GLYPH)), in_cells(Array(per_row).fill("x"))];
  for (let row = 0; row < symbol_rows; row++) lines.push(in_cells(SYMBOLS.slice(row * per_row, (row + 1) * per_row).map(({ symbol }) => symbol)));
  await backend.emit(`pty:${id}`, "");
  await backend.emit(`pty:${id}`, lines.join("\r\n"));

  const page = backend.page;
  const last = SYMBOLS.at(-1)!.symbol;
  await expect.poll(() => page.locator(".terminal-host .xterm-rows > div").nth(1 + symbol_rows).textContent()).toContain(last);
  await page.evaluate(() => document.fonts.ready);

  // The terminal's cell is the page's JetBrains Mono's, and every symbol begins where a letter in its cell would.
  const screen = await measure_screen(page, cells, cols);
  expect.soft(screen.cell_width, "the cell's width").toBeCloseTo(screen.letter_width, 1);
  expect.soft(screen.row_height, "the cell's height").toBe(Math.ceil(screen.line_height));
  const off_grid = SYMBOLS.filter((_, k) => Math.abs(screen.starts[k] - screen.letter_starts[k]) > 0.5);
  expect.soft(off_grid.map(named), "symbols off the letters' cells").toEqual([]);

  // Each symbol's cell against the missing-glyph box in the same column of the first row, drawn the same way.
  const shots = join(dist, "..", "shots");
  await mkdir(shots, { recursive: true });
  const clip = { x: screen.left, y: screen.top, width: cols * screen.cell_width, height: (2 + symbol_rows) * screen.row_height };
  const png = await page.screenshot({ path: join(shots, "terminal-symbols.png"), clip });
  const box = ({ row, place }: Cell) => {
    const x = Math.floor(2 * place * screen.cell_width);
    return { x, y: Math.round(row * screen.row_height), width: Math.ceil((2 * place + 1) * screen.cell_width) - x, height: Math.round(screen.row_height) };
  };
  const drawn = await pixels_of(page, png, cells.map(box));
  const boxes = await pixels_of(page, png, cells.map(({ place }) => box({ row: 0, place })));
  const fonts = await system_fonts(page, cells, screen.elements);

  const problems = SYMBOLS.flatMap((symbol, k) => {
    if (unlike(drawn[k], () => BACKGROUND) === 0) return [`${named(symbol)} is not drawn`];
    if (unlike(drawn[k], (offset) => boxes[k].slice(offset, offset + 3)) <= 2) return [`${named(symbol)} is drawn as the missing-glyph box`];
    if (fonts[k].length > 0) return [`${named(symbol)} is drawn by the system's ${fonts[k].join(", ")}`];
    return [];
  });
  expect(problems).toEqual([]);
  await backend.close();
});
