import { createContext, useContext, useEffect, useLayoutEffect, useRef } from "react";
import type { Sight } from "./on-screen";
import { tick_element, Ticker, type TickText } from "./ticker";

/** The board's one ticker; every clock and who line below it ticks with it. */
export const TickerContext = createContext<Ticker>(new Ticker());

/** What tells the ticking elements whether they are near the screen; without it every element is. */
export const SightContext = createContext<Sight | undefined>(undefined);

/**
 * The text an element shows now, and a ref that keeps it in step once a second without a
 * redraw. `show` must depend only on what the component's props hold.
 */
export function useTicking<E extends HTMLElement>(show: (now: number) => TickText): { ref: React.RefObject<E | null>; now: TickText } {
  const ticker = useContext(TickerContext);
  const sight = useContext(SightContext);
  const ref = useRef<E>(null);
  const ticking = useRef<ReturnType<typeof tick_element> | undefined>(undefined);
  const near = useRef(true);
  const now = show(Date.now());
  const latest = useRef(show);
  latest.current = show;
  useLayoutEffect(() => {
    if (!ref.current) return;
    const own = tick_element(ticker, ref.current, now, (at) => latest.current(at));
    ticking.current = own;
    if (!near.current) own.near(false);
    return () => {
      own.stop();
      if (ticking.current === own) ticking.current = undefined;
    };
  });
  // Watched after the commit, when the strip the sight looks through is on the page.
  useEffect(() => {
    const element = ref.current;
    if (!element || !sight) return;
    return sight.watch(element, (is_near) => {
      near.current = is_near;
      ticking.current?.near(is_near);
    });
  }, [sight]);
  return { ref, now };
}
