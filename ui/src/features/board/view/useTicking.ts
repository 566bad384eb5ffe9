import { createContext, useContext, useLayoutEffect, useRef } from "react";
import type { Sight } from "./on-screen";
import { tick_element, Ticker, type TickText } from "./ticker";

/** The board's one ticker; every clock and who line below it ticks with it. */
export const TickerContext = createContext<Ticker>(new Ticker());

/** What tells the ticking elements whether they are near the screen; without it every element is. */
export const SightContext = createContext<Sight | undefined>(undefined);

/**
 * The text an element shows now, and a ref that keeps it in step without a redraw, woken when
 * the text next turns (its `until`) or else each tick. `show` must depend only on what the
 * component's props hold.
 */
export function useTicking<E extends HTMLElement>(show: (now: number) => TickText): { ref: React.RefObject<E | null>; now: TickText } {
  const ticker = useContext(TickerContext);
  const sight = useContext(SightContext);
  const ref = useRef<E>(null);
  const now = show(Date.now());
  const latest = useRef(show);
  latest.current = show;
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const ticking = tick_element(ticker, element, now, (at) => latest.current(at));
    const unwatch = sight?.watch(element, ticking.near);
    return () => {
      ticking.stop();
      unwatch?.();
    };
  });
  return { ref, now };
}
