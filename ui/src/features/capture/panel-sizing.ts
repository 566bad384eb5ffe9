/**
 * Who decides the capture panel's size. The page makes its window as tall as its content until
 * the person resizes the window by hand; from then on the size is theirs.
 */

import type { PanelSize } from "../../backend/desktop";
import { SIZE_TOLERANCE_PX } from "./limits";

export interface PanelSizing {
  /** The window size the page last knew of. */
  seen: PanelSize;
  /** The person has resized the window; never reset. */
  taken: boolean;
}

export function make_sizing(seen: PanelSize, taken: boolean): PanelSizing {
  return { seen, taken };
}

/** The page measured its content at that height and asks the window for it, unless the size is taken. */
export function measured(sizing: PanelSizing, height: number): PanelSizing {
  if (sizing.taken) return sizing;
  return { ...sizing, seen: { width: sizing.seen.width, height } };
}

/** The window now has that size: a change beyond the tolerance was made by hand. */
export function resized(sizing: PanelSizing, size: PanelSize): PanelSizing {
  const same =
    Math.abs(size.width - sizing.seen.width) <= SIZE_TOLERANCE_PX && Math.abs(size.height - sizing.seen.height) <= SIZE_TOLERANCE_PX;
  return { seen: size, taken: sizing.taken || !same };
}

/** The part of a screen a window can take. */
export interface ScreenRoom {
  availWidth: number;
  availHeight: number;
}

/**
 * A size kept to the screen the panel is on: a window larger than its screen shows nothing
 * more, yet draws whole, and a size remembered so opens every later panel that large.
 */
export function fit_on_screen(size: PanelSize, screen: ScreenRoom): PanelSize {
  return { width: Math.min(size.width, screen.availWidth), height: Math.min(size.height, screen.availHeight) };
}
