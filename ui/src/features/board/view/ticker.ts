/**
 * One 1 s ticker for every card clock and who line on the board: it runs while anything listens
 * and stops with the last listener. Listeners write their own text into the page, and only when
 * it changed, so a tick over a thousand tiles costs no redraw of the board.
 */

import { TICK_MS } from "./limits";

type Listener = (now: number) => void;

export class Ticker {
  private readonly listeners = new Set<Listener>();
  private timer: ReturnType<typeof setInterval> | undefined;

  constructor(
    private readonly every_ms: number = TICK_MS,
    private readonly clock: () => number = Date.now,
  ) {}

  get running(): boolean {
    return this.timer !== undefined;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    this.timer ??= setInterval(() => this.tick(), this.every_ms);
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size === 0 && this.timer !== undefined) {
        clearInterval(this.timer);
        this.timer = undefined;
      }
    };
  }

  /** Tells every listener the time once. */
  tick(): void {
    const now = this.clock();
    for (const listener of this.listeners) listener(now);
  }
}

/** What a ticking element shows at a moment: its text and, optionally, a mark class. */
export interface TickText {
  text: string;
  mark?: string;
}

/** Keeps an element's text (and mark class) in step with the ticker; answers how to stop. */
export function tick_element(ticker: Ticker, element: HTMLElement, shown_first: TickText, show: (now: number) => TickText): () => void {
  let shown = shown_first;
  return ticker.subscribe((now) => {
    const next = show(now);
    if (next.text !== shown.text) element.textContent = next.text;
    if (next.mark !== shown.mark) {
      if (shown.mark) element.classList.remove(shown.mark);
      if (next.mark) element.classList.add(next.mark);
    }
    shown = next;
  });
}
