/** The run a live panel follows, from its start to its end and its window's end. */

import type { Action } from "../../store/projects";
import type { RepoRecords } from "./run-records";

export type LiveState = "running" | "done" | "failed";

export const STATE_LABELS: Record<LiveState, string> = { running: "RUNNING", done: "DONE", failed: "FAILED" };

export interface LiveRun {
  id: number;
  action: Action;
  state: LiveState;
  lines: readonly string[];
  startedAt: number;
  stop?: () => void;
  window?: string;
  session?: string;
  pane?: string;
}

export function started_run(id: number, action: Action, now: number): LiveRun {
  return { id, action, state: "running", lines: [], startedAt: now };
}

function first_of(records: RepoRecords, key: "window" | "session" | "pane"): string | undefined {
  return Object.values(records).find((record) => record[key] !== undefined)?.[key];
}

/** The run once its operation ended: done when every repo succeeded, with the first window of its records. */
export function ended_run(run: LiveRun, records: RepoRecords | undefined): LiveRun {
  const all = records ?? {};
  const values = Object.values(all);
  const { stop: _stop, window: _window, session: _session, pane: _pane, ...rest } = run;
  const ended: LiveRun = { ...rest, state: values.length > 0 && values.every((record) => !record.error) ? "done" : "failed" };
  for (const key of ["window", "session", "pane"] as const) {
    const value = first_of(all, key);
    if (value !== undefined) ended[key] = value;
  }
  return ended;
}

/**
 * The run once its window's "died" line was handled (no record of the action holds its pane any
 * more): the window is dropped, and the run says how it ended. Undefined while nothing changed.
 */
export function window_closed(run: LiveRun, records: RepoRecords | undefined): LiveRun | undefined {
  if (run.state === "running" || run.pane === undefined) return undefined;
  const values = Object.values(records ?? {});
  if (values.some((record) => record.pane === run.pane)) return undefined;
  const error = values.find((record) => record.error)?.error;
  const { window: _window, pane: _pane, ...rest } = run;
  return { ...rest, state: error ? "failed" : run.state, lines: [...run.lines, error ?? `the ${run.window} window closed`] };
}

/** The run after "Kill it". */
export function window_killed(run: LiveRun): LiveRun {
  const { window: _window, pane: _pane, ...rest } = run;
  return { ...rest, lines: [...run.lines, `killed the ${run.window} window`] };
}
