/** The board's fixed numbers, each with its reason. */

// Each card, and the board itself, keeps one port of this range for the servers its runs start;
// 800 ports are far more than the cards one board holds.
export const FIRST_PORT = 14200;
export const LAST_PORT = 14999;

// Enough of a failed command's output to show why it failed, without burying the error strip.
export const QUOTED_LINES = 20;

// Cards a staleness refresh checks at once, each running its git commands one after another:
// enough to keep a few cores busy while git waits on the disk, few enough to leave the rest of
// the machine (and the agents) room. The checks only read, apart from merge-tree's object writes.
export const CARDS_CHECKED_AT_ONCE = 6;
