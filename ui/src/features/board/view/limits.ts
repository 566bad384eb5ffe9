/** The board view's fixed measures and delays, each with its reason. */

// A column narrower than this cannot show a card's title line; below it a column collapses.
export const OPEN_COLUMN = 132;
// A collapsed column is wide enough for its vertical head and its cards as small squares.
export const COLLAPSED_COLUMN = 44;
// The board pane's width until the divider has been dragged; it gives way as the window narrows.
export const DEFAULT_BOARD_WIDTH = 820;
// The card pane keeps room for its tabs and fields however far the divider is dragged, and
// however narrow the window.
export const CARD_PANE_MIN = 300;
// The board pane keeps room for its head and a column of cards, however few its columns.
export const BOARD_PANE_MIN = 300;
// What the divider takes of the split row: it is 5 px wide, and its margins lend 2 px either side.
export const DIVIDER_ROOM = 1;
// A pointer passing over a collapsed column does not open it; one that rests does.
export const HOVER_OPEN_DELAY_MS = 120;
// Columns animate their width for 140 ms; cables drawn meanwhile would point at old places.
export const CABLES_SETTLE_MS = 170;
// Card clocks and who lines move on whole seconds.
export const TICK_MS = 1000;
// Tiles are mounted only near the screen; the others stand as spacers of their heights as last
// drawn, and of these until first drawn: a tile with a title line and a who line, and a folded
// column's square (board.css).
export const UNDRAWN_TILE_HEIGHT = 84;
export const FOLDED_TILE_HEIGHT = 18;
// The gap between tiles is read from the page once the columns are drawn; this until then.
export const FIRST_TILE_GAP = 4;
// The card pane's code loads once a pointer has rested over the cards this long: a press that
// starts a drag comes sooner, and the load then waits for the drop.
export const PANE_PRELOAD_DELAY_MS = 100;
