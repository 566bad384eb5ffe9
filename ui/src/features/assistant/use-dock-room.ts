import { useCallback, useEffect, useState } from "react";

/**
 * The height the dock shares with the board and card panes above it: from the split row's top
 * to the bottom of the window's frame, undefined until measured and while no split row is drawn.
 * Given to the dock's element as its ref; measured again whenever the frame or the split row
 * changes size (the window was resized, a notice came or went above the panes) or the split row
 * is drawn anew.
 */
export function useDockRoom(): [number | undefined, (dock: HTMLElement | null) => void] {
  const [dock, set_dock] = useState<HTMLElement | null>(null);
  const [room, set_room] = useState<number | undefined>(undefined);
  useEffect(() => {
    const frame = dock?.parentElement;
    if (!frame) return;
    let split: Element | null = null;
    const measure = () => {
      const drawn = frame.querySelector(".split");
      if (drawn !== split) {
        if (split) observer.unobserve(split);
        if (drawn) observer.observe(drawn);
        split = drawn;
      }
      set_room(drawn ? Math.round(frame.getBoundingClientRect().bottom - drawn.getBoundingClientRect().top) : undefined);
    };
    const observer = new ResizeObserver(measure);
    observer.observe(frame);
    measure();
    return () => observer.disconnect();
  }, [dock]);
  return [room, useCallback((element: HTMLElement | null) => set_dock(element), [])];
}
