/** Longest wait for an idle moment where the page cannot say when it is idle. */
const FALLBACK_MS = 200;

/** Runs `run` once the page is next idle; answers what cancels it. */
export function when_idle(run: () => void): () => void {
  if ("requestIdleCallback" in window) {
    const handle = window.requestIdleCallback(() => run());
    return () => window.cancelIdleCallback(handle);
  }
  const timer = setTimeout(run, FALLBACK_MS);
  return () => clearTimeout(timer);
}
