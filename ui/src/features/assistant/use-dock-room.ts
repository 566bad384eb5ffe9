import { useCallback, useEffect, useState } from "react";

/**
 * The height the dock shares with the board and card panes above it: from the split row's top
 * to the bottom of the window's frame, undefined until measured. Given to the dock's element as
 * its ref; measured again whenever the frame or the split row changes size (the window was
 * resized, a notice came or went above the panes).
 */
export function useDockRoom(): [number | undefined, (dock: HTMLElement | null) => void] {
  const [dock, set_dock] = useState<HTMLElement | null>(null);
  const [room, set_room] = useState<number | undefined>(undefined);
  useEffect(() => {
    const frame = dock?.parentElement;
    const split = frame?.querySelector(".split");
    if (!frame || !split) return;
    const measure = () => set_room(Math.round(frame.getBoundingClientRect().bottom - split.getBoundingClientRect().top));
    const observer = new ResizeObserver(measure);
    observer.observe(frame);
    observer.observe(split);
    return () => observer.disconnect();
  }, [dock]);
  return [room, useCallback((element: HTMLElement | null) => set_dock(element), [])];
}
