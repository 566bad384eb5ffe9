import { useEffect, useRef, type RefObject } from "react";

/**
 * While `open`, closes a popup on Escape and on a press anywhere outside `around` (the element
 * that holds the popup and its opener, so the opener's own click still toggles it). The Escape
 * that closes the popup goes no further.
 */
export function useDismiss(around: RefObject<HTMLElement | null>, open: boolean, close: () => void): void {
  const latest_close = useRef(close);
  latest_close.current = close;
  useEffect(() => {
    if (!open) return;
    const press = (event: MouseEvent) => {
      if (!around.current?.contains(event.target as Node | null)) latest_close.current();
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      latest_close.current();
    };
    window.addEventListener("mousedown", press, true);
    window.addEventListener("keydown", key, true);
    return () => {
      window.removeEventListener("mousedown", press, true);
      window.removeEventListener("keydown", key, true);
    };
  }, [open, around]);
}
