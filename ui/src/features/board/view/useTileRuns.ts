import { useEffect, useLayoutEffect, useMemo, useRef, useState, type RefObject } from "react";
import type { Task } from "../../../store/board-types";
import type { DrawnTiles } from "./drop-geometry";
import { FIRST_TILE_GAP } from "./limits";
import { tile_key, type TileSizes } from "./tile-sizes";
import { band_around, band_holds, same_runs, tile_runs, type Band, type TileRun } from "./tile-window";

export interface DrawnColumns {
  order: readonly string[];
  by_column: ReadonlyMap<string, readonly Task[]>;
  folded: ReadonlySet<string>;
}

/**
 * Which tiles of each column are mounted: those within a band a screenful above and below the
 * strip's view, and the kept cards wherever they are. The band moves when a scroll or a resize
 * brings the view within half a screen of its edge; a column's runs stay the same object while
 * they say the same, so its tiles are not drawn again. The lists start a column head below the
 * strip's top: the band's spare screenful covers that.
 */
export function useTileRuns(strip: RefObject<HTMLElement | null>, sizes: TileSizes, columns: DrawnColumns, kept: ReadonlySet<string>) {
  const [band, set_band] = useState<Band>(() => band_around(0, window.innerHeight));
  // Counts the layouts that changed a tile's height: the runs are worked out again after each.
  const [sized, set_sized] = useState(0);

  const follow_view = () => {
    const element = strip.current;
    if (!element) return;
    const { scrollTop: top, clientHeight: height } = element;
    set_band((was) => (band_holds(was, top, height) ? was : band_around(top, height)));
  };

  useEffect(() => {
    const element = strip.current;
    let frame: number | undefined;
    const stop = sizes.listen(() => {
      frame ??= requestAnimationFrame(() => {
        frame = undefined;
        set_sized((count) => count + 1);
      });
    });
    element?.addEventListener("scroll", follow_view, { passive: true });
    const resized = new ResizeObserver(follow_view);
    if (element) resized.observe(element);
    return () => {
      stop();
      if (frame !== undefined) cancelAnimationFrame(frame);
      element?.removeEventListener("scroll", follow_view);
      resized.disconnect();
    };
  }, [sizes, strip]);

  // Each column list's gap between tiles, as its style gives it (a folded column's is smaller).
  const gaps = useRef(new Map<string, number>());
  useLayoutEffect(() => {
    let changed = false;
    for (const list of Array.from(strip.current?.querySelectorAll<HTMLElement>("[data-column] > .column-list") ?? [])) {
      const column = list.parentElement!.dataset.column!;
      const gap = parseFloat(getComputedStyle(list).rowGap) || 0;
      if (gaps.current.get(column) !== gap) changed = true;
      gaps.current.set(column, gap);
    }
    if (changed) set_sized((count) => count + 1);
  }, [columns.order, columns.folded]);

  const tiles_of = (column: string): DrawnTiles => {
    const folded = columns.folded.has(column);
    const ids = (columns.by_column.get(column) ?? []).map((card) => card.id);
    const keys = ids.map((id) => tile_key(id, folded));
    return { ids, keys, heights: keys.map((key) => sizes.height(key)), gap: gaps.current.get(column) ?? FIRST_TILE_GAP };
  };

  const drawn = useRef(new Map<string, TileRun[]>());
  const runs = useMemo(() => {
    const now = new Map<string, TileRun[]>();
    for (const column of columns.order) {
      const tiles = tiles_of(column);
      const kept_here = new Set(tiles.ids.flatMap((id, index) => (kept.has(id) ? [index] : [])));
      const made = tile_runs(tiles.heights, tiles.gap, band, kept_here);
      const before = drawn.current.get(column);
      now.set(column, before && same_runs(before, made) ? before : made);
    }
    return (drawn.current = now);
  }, [columns.order, columns.by_column, columns.folded, kept, band, sized]);

  return { runs, tiles_of };
}
