/**
 * The end of a run's command window, read from a "died" line of the run's log: the record
 * that holds the window's pane loses it, and gains an error when the line ended badly. The
 * window itself stays, ended, with its last screen, until it is killed or replaced.
 */

import { capture, is_dead } from "../../backend/command-windows";
import type { RunsByAction } from "../../store/board-types";
import type { DiedEvent } from "../board";
import type { ActionRuns } from "./action-runs";
import { record_card_runs, record_project_runs, type RepoRecords } from "./run-records";
import { died_later_text, ended_well } from "./run-texts";

/** Undefined while the run is unknown or still alive; {} for a good end; else the error. */
export async function window_died_result(name: string, elapsed_ms: number, died: DiedEvent): Promise<{ error?: string } | undefined> {
  if (!(await is_dead(died.pane))) return undefined;
  const output = await capture({ run: { id: died.pane } });
  if (ended_well(died.status, died.signal)) return {};
  return { error: died_later_text(name, died.status, died.signal, elapsed_ms, output) };
}

interface Holder {
  name: string;
  records: RepoRecords;
}

/** The first action whose records hold the pane. */
function holder_of(table: RunsByAction | undefined, pane: string): Holder | undefined {
  for (const [name, records] of Object.entries(table ?? {})) {
    if (Object.values(records).some((record) => record.pane === pane)) return { name, records };
  }
  return undefined;
}

/** The records with the pane taken off, and the error added where one came. */
function settled_records(records: RepoRecords, pane: string, error: string | undefined): RepoRecords {
  const settled: RepoRecords = {};
  for (const [repo, record] of Object.entries(records)) {
    if (record.pane !== pane) {
      settled[repo] = record;
      continue;
    }
    const { pane: _gone, ...kept } = record;
    settled[repo] = error !== undefined ? { ...kept, error } : kept;
  }
  return settled;
}

/** The settled records of the holder, or undefined when nothing changes. */
async function settle(holder: Holder | undefined, at_seconds: number, died: DiedEvent): Promise<{ records: RepoRecords; error?: string } | undefined> {
  if (!holder) return undefined;
  const started = Object.values(holder.records).find((record) => record.pane === died.pane)?.startedAt;
  const elapsed = started !== undefined ? at_seconds * 1000 - started : 0;
  const result = await window_died_result(holder.name, elapsed, died);
  if (!result) return undefined;
  return { records: settled_records(holder.records, died.pane, result.error), error: result.error };
}

export async function card_window_died(runs: ActionRuns, project: string, card_id: string, at_seconds: number, died: DiedEvent): Promise<void> {
  const card = await runs.b.card_in(project, card_id);
  const holder = holder_of(card?.ranByAction, died.pane);
  const settled = await settle(holder, at_seconds, died);
  if (!holder || !settled) return;
  await record_card_runs(runs.b, project, card_id, holder.name, settled.records);
  if (settled.error !== undefined) runs.b.chrome.report_error(settled.error, card_id);
}

export async function project_window_died(runs: ActionRuns, project: string, at_seconds: number, died: DiedEvent): Promise<void> {
  const board = await runs.b.board_of(project);
  const holder = holder_of(board.ranByProjectAction, died.pane);
  const settled = await settle(holder, at_seconds, died);
  if (!holder || !settled) return;
  await record_project_runs(runs.b, project, holder.name, settled.records);
  if (settled.error !== undefined) runs.b.chrome.report_error(settled.error);
}
