/**
 * The heights of the board's tiles as last drawn, kept while a tile is not mounted: its spacer and
 * the drop geometry use them. A tile never drawn counts as the height its style gives a tile not
 * yet laid out. One observer watches the mounted tiles; the sizes come with its entries, so nothing
 * is read from the page for them.
 */

import { FOLDED_TILE_HEIGHT, UNDRAWN_TILE_HEIGHT } from "./limits";

// Heights read as boxes and as the observer's sizes may differ in their last fraction of a pixel.
const SAME_HEIGHT_PX = 0.5;

const FOLDED = "folded:";

/** A tile's height is kept per look: a folded column draws its cards as small squares. */
export function tile_key(card_id: string, folded: boolean): string {
  return folded ? FOLDED + card_id : card_id;
}

export class TileSizes {
  private readonly heights = new Map<string, number>();
  private readonly keys = new Map<Element, string>();
  private readonly listeners = new Set<(changed: ReadonlySet<string>) => void>();
  private observer: ResizeObserver | undefined;

  height(key: string): number {
    return this.heights.get(key) ?? (key.startsWith(FOLDED) ? FOLDED_TILE_HEIGHT : UNDRAWN_TILE_HEIGHT);
  }

  /** Follows the tile's height under that key until it is let go. */
  watch(tile: Element, key: string): () => void {
    this.observer ??= new ResizeObserver((entries) => this.measured(entries));
    this.keys.set(tile, key);
    this.observer.observe(tile);
    return () => {
      this.keys.delete(tile);
      this.observer?.unobserve(tile);
    };
  }

  /** Calls back with the keys whose height changed, after each layout that changed any. */
  listen(changed: (keys: ReadonlySet<string>) => void): () => void {
    this.listeners.add(changed);
    return () => this.listeners.delete(changed);
  }

  disconnect(): void {
    this.observer?.disconnect();
    this.observer = undefined;
    this.keys.clear();
    this.listeners.clear();
  }

  private measured(entries: ResizeObserverEntry[]): void {
    const changed = new Set<string>();
    for (const entry of entries) {
      const key = this.keys.get(entry.target);
      if (key === undefined) continue;
      const height = entry.borderBoxSize[0].blockSize;
      if (Math.abs(height - this.height(key)) > SAME_HEIGHT_PX) changed.add(key);
      this.heights.set(key, height);
    }
    if (changed.size > 0) for (const listener of this.listeners) listener(changed);
  }
}
