/**
 * Command actions: the line runs in a named command window of the session host, in the
 * card's worktree or the project's own, after the run's port is freed. The run does not wait
 * for the line to end: the window's end comes back later as a "died" line of the run's log.
 */

import { capture, kill_window, open_window, watch_window, type At } from "../../backend/command-windows";
import { free_port } from "../../backend/processes";
import { failure_text } from "../../bridge/transport";
import { append_event } from "../../store/events/logs";
import type { Action } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { WINDOW_SETTLE_MS } from "./limits";
import { param_values, type Typed } from "./params";
import type { RunContext } from "./run-context";
import type { RunLog } from "./run-log";
import { died_at_once_text, values_prefix } from "./run-texts";

/** The session label every action window is recorded under. */
export const ACTIONS_SESSION = "varnok-actions";

export interface CommandAnswer {
  session?: string;
  window?: string;
  pane?: string;
  error?: string;
}

const window_at = (window: string): At => ({ window: { card: null, window } });

function run_port(context: RunContext): number | undefined {
  const port = Number.parseInt(context.env.VARNOK_PORT ?? "", 10);
  return Number.isInteger(port) && port > 0 ? port : undefined;
}

/** Ends what listens on the run's port; notes in the run's log what it ended. */
export async function free_run_port(root: StateRoot, context: RunContext): Promise<void> {
  const port = run_port(context);
  if (port === undefined) return;
  const pids = await free_port(port);
  if (pids.length === 0) return;
  const ids = pids.map((pid) => Number(pid)).filter((pid) => Number.isInteger(pid));
  await append_event(root, { project: context.project, log: context.log }, { type: "freed", port, pids: ids });
}

/**
 * Opens the window and looks again once the line had time to fail: a live window answers its
 * run id, a line that already ended well answers nothing (its window stays with its output
 * until it is killed or replaced), one that ended badly its error.
 */
export async function open_run_window(
  context: RunContext,
  window: string,
  directory: string,
  command: string,
  extra: Readonly<Record<string, string>> = {},
): Promise<{ pane?: string; error?: string }> {
  let refused: string | null;
  try {
    refused = await open_window(window, directory, { ...context.env, ...extra }, command);
  } catch (error) {
    refused = failure_text(error);
  }
  if (refused !== null) return { error: refused };
  await new Promise((resolve) => setTimeout(resolve, WINDOW_SETTLE_MS));
  const status = await watch_window(window, context.project, context.log);
  if (status && !status.dead) return { pane: status.id };
  if (status?.status === "0") return {};
  // A line that failed at once is recorded by its error alone, which carries its last lines: no view shows its window.
  const output = status ? await capture(window_at(window)) : "";
  await kill_window(window_at(window));
  return { error: died_at_once_text(command, status?.status ?? "", output, run_port(context)) };
}

export async function run_command_action(root: StateRoot, repo: string, action: Action, context: RunContext, log: RunLog, typed: Typed): Promise<CommandAnswer> {
  const window = context.windowName(action.name);
  const values = param_values(action, typed);
  const command = action.command ?? "";
  await free_run_port(root, context);
  const result = await open_run_window(context, window, await context.dir(repo), command, values);
  if (result.error !== undefined) {
    log.say(result.error);
    return { error: result.error };
  }
  log.say(`${values_prefix(values)}${command} · ${window} window`);
  return { session: ACTIONS_SESSION, window, ...(result.pane !== undefined ? { pane: result.pane } : {}) };
}

/** Ends a run's window ("Kill it"). */
export async function kill_run_window(session: string, window: string): Promise<void> {
  const card = session === ACTIONS_SESSION ? null : session.replace(/^varnok-/, "");
  await kill_window({ window: { card, window } });
}
