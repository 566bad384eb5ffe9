/**
 * Which elements of the columns strip are on screen or within a screen of it, told by one
 * observer: the ticker writes only those, and an element coming near is written as it comes.
 */

/** Tells an element's watcher whether it is near enough the screen to be written. */
export interface Sight {
  watch(element: Element, near: (is_near: boolean) => void): () => void;
}

export class OnScreen implements Sight {
  private readonly watchers = new Map<Element, (is_near: boolean) => void>();
  private readonly pending = new Set<Element>();
  private observer: IntersectionObserver | undefined;
  private flush_planned = false;

  /** The root is asked for at the first watch: the strip's element once the page holds it. */
  constructor(private readonly root: () => Element | null) {}

  /**
   * Watches the element from after the next frame: a thousand tiles drawn at once are painted
   * first, and an element not yet watched is written on every tick as if near.
   */
  watch(element: Element, near: (is_near: boolean) => void): () => void {
    this.watchers.set(element, near);
    this.pending.add(element);
    this.plan_flush();
    return () => {
      this.watchers.delete(element);
      if (!this.pending.delete(element)) this.observer?.unobserve(element);
    };
  }

  disconnect(): void {
    this.observer?.disconnect();
    this.observer = undefined;
    this.watchers.clear();
    this.pending.clear();
  }

  private plan_flush(): void {
    if (this.flush_planned) return;
    this.flush_planned = true;
    requestAnimationFrame(() =>
      setTimeout(() => {
        this.flush_planned = false;
        this.observe_pending();
      }, 0),
    );
  }

  private observe_pending(): void {
    this.observer ??= new IntersectionObserver((entries) => entries.forEach((entry) => this.watchers.get(entry.target)?.(entry.isIntersecting)), {
      root: this.root(),
      rootMargin: "100%",
    });
    for (const element of this.pending) this.observer.observe(element);
    this.pending.clear();
  }
}
