import { createContext, useContext, useLayoutEffect, useRef } from "react";
import { tick_element, Ticker, type TickText } from "./ticker";

/** The board's one ticker; every clock and who line below it ticks with it. */
export const TickerContext = createContext<Ticker>(new Ticker());

/**
 * The text an element shows now, and a ref that keeps it in step once a second without a
 * redraw. `show` must depend only on what the component's props hold.
 */
export function useTicking<E extends HTMLElement>(show: (now: number) => TickText): { ref: React.RefObject<E | null>; now: TickText } {
  const ticker = useContext(TickerContext);
  const ref = useRef<E>(null);
  const now = show(Date.now());
  const latest = useRef(show);
  latest.current = show;
  useLayoutEffect(() => {
    if (!ref.current) return;
    return tick_element(ticker, ref.current, now, (at) => latest.current(at));
  });
  return { ref, now };
}
