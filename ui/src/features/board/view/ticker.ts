/**
 * One ticker for every card clock and who line on the board: it runs while anything listens and
 * stops with the last listener. Each listener says when it next needs the time (a text "5m ago"
 * holds for a minute), by default a tick later, and the ticker wakes only then, so a board whose
 * texts all hold leaves the page asleep. Listeners write their own text into the page, and only
 * when it changed, so a tick over a thousand tiles costs no redraw of the board.
 */

import { TICK_MS } from "./limits";

/** Told the time; answers when it next wants to be told (none: a tick from now). */
type Listener = (now: number) => number | void;

export class Ticker {
  private readonly due = new Map<Listener, number>();
  private timer: ReturnType<typeof setTimeout> | undefined;
  private timer_at = Number.POSITIVE_INFINITY;

  constructor(
    private readonly every_ms: number = TICK_MS,
    private readonly clock: () => number = Date.now,
  ) {}

  get running(): boolean {
    return this.timer !== undefined;
  }

  /** Tells the listener the time from `first_at` on (by default a tick from now). */
  subscribe(listener: Listener, first_at = this.clock() + this.every_ms): () => void {
    this.wake(listener, first_at);
    return () => {
      this.due.delete(listener);
      if (this.due.size === 0) this.stop_timer();
    };
  }

  /** Tells the listener the time at `at` (or at the next tick after it, when one comes sooner). */
  wake(listener: Listener, at: number): void {
    this.due.set(listener, at);
    if (at < this.timer_at) this.start_timer();
  }

  /** Tells every listener the time once. */
  tick(): void {
    const now = this.clock();
    for (const listener of [...this.due.keys()]) this.tell(listener, now);
  }

  private tell(listener: Listener, now: number): void {
    if (!this.due.has(listener)) return;
    const next = listener(now);
    if (this.due.has(listener)) this.due.set(listener, typeof next === "number" ? next : now + this.every_ms);
  }

  private run_due(): void {
    this.timer = undefined;
    this.timer_at = Number.POSITIVE_INFINITY;
    const now = this.clock();
    for (const [listener, at] of [...this.due]) if (at <= now) this.tell(listener, now);
    this.start_timer();
  }

  private start_timer(): void {
    this.stop_timer();
    let first = Number.POSITIVE_INFINITY;
    for (const at of this.due.values()) first = Math.min(first, at);
    if (first === Number.POSITIVE_INFINITY) return;
    this.timer_at = first;
    this.timer = setTimeout(() => this.run_due(), Math.max(0, first - this.clock()));
  }

  private stop_timer(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    this.timer_at = Number.POSITIVE_INFINITY;
  }
}

/** What a ticking element shows at a moment: its text and, optionally, a mark class. */
export interface TickText {
  text: string;
  mark?: string;
  /** Until when both hold; unset, they may change at any tick. */
  until?: number;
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
    return next.until;
  };
  const listener = (now: number) => {
    if (!far) return write(now);
    // Far from the screen, it sleeps until it comes near.
    stale = true;
    return Number.POSITIVE_INFINITY;
  };
  const stop = ticker.subscribe(listener, shown_first.until);
  const near = (is_near: boolean) => {
    far = !is_near;
    if (is_near && stale) {
      stale = false;
      const until = write(clock());
      ticker.wake(listener, until ?? clock() + TICK_MS);
    }
  };
  return { stop, near };
}
