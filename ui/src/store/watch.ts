import { watch } from "../bridge/fs";

/**
 * Watches a path and calls back once its changes have been quiet for `delay_ms`.
 * Answers the function that ends the watch; fails when watching cannot be set up.
 */
export function watch_debounced(
  path: string,
  callback: () => void,
  delay_ms = 2000,
  options: { recursive?: boolean } = {},
): Promise<() => Promise<void>> {
  return watch([path], callback, { delayMs: delay_ms, recursive: options.recursive });
}
