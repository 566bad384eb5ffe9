/**
 * Keeping the other projects' live state and agent rows current: a watch over their folders
 * and event logs reads again, soon after a change, only the boards that changed. Where no watch
 * can be set up, every board is read again every 15 s.
 */

import { watch } from "../../../bridge/fs";
import { error_text, failure_text } from "../../../bridge/transport";
import { events_dir, project_dir } from "../../../store/paths";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BoardState } from "../core/board-state";
import type { WithLive, WithStore } from "../core/stores";
import type { WithOtherBoards } from "../core/other-boards";
import { refresh_other_projects } from "./session-poll";

const POLL_MS = 15_000;
/** A burst of appends to another project's logs makes one refresh. */
const EVENTS_DEBOUNCE_MS = 400;

/** Starts following; the watched folders follow the list of projects. Answers how to stop. */
export function watch_other_projects(b: BoardAccess & BoardState & WithChrome & WithLive & WithStore & WithOtherBoards): () => void {
  const refresh = () => {
    if (!b.open_session()) return;
    refresh_other_projects(b).catch((error) =>
      b.chrome.report_error(`Could not read what the other projects' agents are doing: ${failure_text(error)}`),
    );
  };
  let poll: ReturnType<typeof setInterval> | undefined;
  let watched = "";
  let unwatch: (() => Promise<void>) | undefined;
  /** Ends the watch of the last list; a new list's watch is set up first, so no change falls between. */
  const replace_watch = (ending: (() => Promise<void>) | undefined, ids: readonly string[]) => {
    b.other_boards.watching(ending ? ids : []);
    clearInterval(poll);
    poll = undefined;
    void unwatch?.().catch(() => undefined);
    unwatch = ending;
  };
  const rewatch = async () => {
    const open = b.open_session()?.id;
    const ids = b.snapshot().projects.map((project) => project.id).filter((id) => id !== open);
    const key = ids.join(" ");
    if (key === watched) return;
    watched = key;
    if (ids.length === 0) return replace_watch(undefined, ids);
    try {
      const folders = await Promise.all(ids.map(async (id) => ({ id, folder: await project_dir(b.root, id) })));
      const events = await Promise.all(ids.map((id) => events_dir(b.root, id)));
      const changed_projects = (paths: string[]) => {
        const found = paths.map((path) => folders.find(({ folder }) => path === folder || path.startsWith(`${folder}/`))?.id);
        // A path outside every folder as named (one reached through a link) could be any project's.
        if (found.length === 0 || found.includes(undefined)) b.other_boards.changed_all();
        else b.other_boards.changed(found as string[]);
        refresh();
      };
      const ending = await watch([...folders.map(({ folder }) => folder), ...events], changed_projects, { delayMs: EVENTS_DEBOUNCE_MS });
      if (watched !== key) return void ending().catch(() => undefined);
      replace_watch(ending, ids);
    } catch (error) {
      if (watched !== key) return;
      replace_watch(undefined, ids);
      b.chrome.report_error(`Live file watching is unavailable (${error_text(error)}). Falling back to polling.`);
      poll = setInterval(refresh, POLL_MS);
    }
  };
  const stop_following = b.subscribe(() => void rewatch());
  void rewatch();
  return () => {
    stop_following();
    watched = "";
    replace_watch(undefined, []);
  };
}
