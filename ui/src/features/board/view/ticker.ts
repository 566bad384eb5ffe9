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

/** The part of an element that a tick writes: its text and its classes. */
export type TickedElement = Pick<HTMLElement, "firstChild" | "textContent" | "classList">;

const TEXT_NODE = 3;

/**
 * Puts the text into the element's one text node: changing a text node's data in place costs the
 * page far less than replacing the element's children, which is what setting textContent does.
 */
export function write_text(element: TickedElement, text: string): void {
  const node = element.firstChild;
  if (node !== null && node.nodeType === TEXT_NODE && node.nextSibling === null && text !== "") (node as Text).data = text;
  else element.textContent = text;
}

/**
 * Keeps an element's text (and mark class) in step with the ticker. A tick writes only what
 * changed and reads nothing back from the page, so a tick over many elements lays the page out
 * once, after the last write. Answers how to stop, and `near`: while the element is told it is
 * far from the screen, ticks only mark it stale, and it is written when it comes near again.
 */
export function tick_element(
  ticker: Ticker,
  element: TickedElement,
  shown_first: TickText,
  show: (now: number) => TickText,
  clock: () => number = Date.now,
): { stop: () => void; near: (is_near: boolean) => void } {
  let shown = shown_first;
  let far = false;
  let stale = false;
  const write = (now: number) => {
    const next = show(now);
    if (next.text !== shown.text) write_text(element, next.text);
    if (next.mark !== shown.mark) {
      if (shown.mark) element.classList.remove(shown.mark);
      if (next.mark) element.classList.add(next.mark);
    }
    shown = next;
  };
  const stop = ticker.subscribe((now) => {
    if (far) stale = true;
    else write(now);
  });
  const near = (is_near: boolean) => {
    far = !is_near;
    if (is_near && stale) {
      stale = false;
      write(clock());
    }
  };
  return { stop, near };
}
