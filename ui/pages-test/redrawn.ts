import type { Page } from "playwright-core";

/**
 * Counts what React draws again: runs in the page before its scripts (`open_page`'s `init`) as
 * the developer tools' hook, which React tells of every commit. An element counts as drawn when
 * its props were made anew (mounted, or its component ran again), by its first class name (else
 * its tag); the counts gather in `window.__redrawn`.
 */
export function count_redraws(): void {
  const counts: Record<string, number> = ((window as any).__redrawn = {});
  const walk = (next: any, prev: any) => {
    if (next === prev) return;
    if (next.tag === 5 && (!prev || next.memoizedProps !== prev.memoizedProps)) {
      const name = String(next.memoizedProps?.className || next.type).split(" ")[0];
      counts[name] = (counts[name] ?? 0) + 1;
    }
    // A subtree React did not enter keeps its fibers: nothing in it was drawn.
    if (prev && next.child === prev.child) return;
    for (let child = next.child; child; child = child.sibling) walk(child, child.alternate);
  };
  (window as any).__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
    supportsFiber: true,
    isDisabled: false,
    renderers: new Map(),
    inject: () => 1,
    checkDCE: () => undefined,
    onCommitFiberUnmount: () => undefined,
    onPostCommitFiberRoot: () => undefined,
    onCommitFiberRoot: (_renderer: number, root: any) => walk(root.current, root.current.alternate),
  };
}

/** The elements drawn since the last call, by class name; the count starts again. */
export async function redrawn(page: Page): Promise<Record<string, number>> {
  return page.evaluate(() => {
    const counts = { ...(window as any).__redrawn };
    for (const key of Object.keys((window as any).__redrawn)) delete (window as any).__redrawn[key];
    return counts;
  });
}
