import { createContext, useContext, useLayoutEffect, type RefObject } from "react";
import type { TileSizes } from "./tile-sizes";

/** Where the board keeps its tiles' heights; without it no tile is followed. */
export const TileSizesContext = createContext<TileSizes | undefined>(undefined);

/** Follows the tile's height under its key while it is mounted. */
export function useTileSize(tile: RefObject<HTMLElement | null>, key: string): void {
  const sizes = useContext(TileSizesContext);
  useLayoutEffect(() => {
    const element = tile.current;
    if (!element || !sizes) return;
    return sizes.watch(element, key);
  }, [sizes, key]);
}
