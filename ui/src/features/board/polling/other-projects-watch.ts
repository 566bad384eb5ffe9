/** Keeping the other projects' live state and agent rows current: every 15 s, and soon after their logs change. */

import { watch } from "../../../bridge/fs";
import { error_text, failure_text } from "../../../bridge/transport";
import { events_dir } from "../../../store/paths";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BoardState } from "../core/board-state";
import type { WithLive, WithStore } from "../core/stores";
import { refresh_other_projects } from "./session-poll";

const REFRESH_MS = 15_000;
/** A burst of appends to another project's logs makes one refresh. */
const EVENTS_DEBOUNCE_MS = 400;

/** Starts the refreshes; the watched folders follow the list of projects. Answers how to stop. */
export function watch_other_projects(b: BoardAccess & BoardState & WithChrome & WithLive & WithStore): () => void {
  const refresh = () => {
    if (!b.open_session()) return;
    refresh_other_projects(b).catch((error) =>
      b.chrome.report_error(`Could not read what the other projects' agents are doing: ${failure_text(error)}`),
    );
  };
  const timer = setInterval(refresh, REFRESH_MS);
  let watched = "";
  let unwatch: (() => Promise<void>) | undefined;
  const rewatch = async () => {
    const open = b.open_session()?.id;
    const ids = b.snapshot().projects.map((project) => project.id).filter((id) => id !== open);
    const key = ids.join(" ");
    if (key === watched) return;
    watched = key;
    void unwatch?.().catch(() => undefined);
    unwatch = undefined;
    if (ids.length === 0) return;
    try {
      const dirs = await Promise.all(ids.map((id) => events_dir(b.root, id)));
      unwatch = await watch(dirs, refresh, { delayMs: EVENTS_DEBOUNCE_MS });
    } catch (error) {
      b.chrome.report_error(`Live file watching is unavailable (${error_text(error)}). Falling back to polling.`);
    }
  };
  const stop_following = b.subscribe(() => void rewatch());
  void rewatch();
  return () => {
    clearInterval(timer);
    stop_following();
    void unwatch?.().catch(() => undefined);
  };
}
