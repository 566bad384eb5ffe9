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
  /** The run id of its window while the window runs; dropped once the window's end was handled. */
  pane?: string;
  /** When the run ended: with its operation, or, while its window runs, when the window's end was handled. */
  endedAt?: number;
}

export function started_run(id: number, action: Action, now: number): LiveRun {
  return { id, action, state: "running", lines: [], startedAt: now };
}

function first_of(records: RepoRecords, key: "window" | "session" | "pane"): string | undefined {
  return Object.values(records).find((record) => record[key] !== undefined)?.[key];
}

/**
 * The run once its operation ended: done when every repo succeeded, with the first window of its
 * records. A run whose window still runs goes on until that window's end.
 */
export function ended_run(run: LiveRun, records: RepoRecords | undefined, now: number): LiveRun {
  const all = records ?? {};
  const values = Object.values(all);
  const { stop: _stop, window: _window, session: _session, pane: _pane, ...rest } = run;
  const ended: LiveRun = { ...rest, state: values.length > 0 && values.every((record) => !record.error) ? "done" : "failed" };
  for (const key of ["window", "session", "pane"] as const) {
    const value = first_of(all, key);
    if (value !== undefined) ended[key] = value;
  }
  if (ended.pane === undefined) ended.endedAt = now;
  return ended;
}

/**
 * The run once its window's "died" line was handled (no record of the action holds its pane any
 * more): it ends there, and says how. The window stays, ended, with its last screen until it is
 * killed or replaced. Undefined while nothing changed.
 */
export function window_closed(run: LiveRun, records: RepoRecords | undefined, now: number): LiveRun | undefined {
  if (run.state === "running" || run.pane === undefined) return undefined;
  const values = Object.values(records ?? {});
  if (values.some((record) => record.pane === run.pane)) return undefined;
  const error = values.find((record) => record.error)?.error;
  const { pane: _pane, ...rest } = run;
  return { ...rest, state: error ? "failed" : run.state, endedAt: now, lines: [...run.lines, error ?? `the ${run.window} window closed`] };
}

/** The run after "Kill it": its window is gone, and a run that went on in it ends now. */
export function window_killed(run: LiveRun, now: number): LiveRun {
  const { window: _window, pane: _pane, ...rest } = run;
  return { ...rest, endedAt: run.endedAt ?? now, lines: [...run.lines, `killed the ${run.window} window`] };
}

/** What the panel says of the run: running while its operation or its window runs. */
export function live_state(run: LiveRun): LiveState {
  return run.pane !== undefined ? "running" : run.state;
}

/** How long the run has gone on, or went on, in whole seconds. */
export function run_seconds(run: LiveRun, now: number): number {
  return Math.max(0, Math.floor(((run.endedAt ?? now) - run.startedAt) / 1000));
}
