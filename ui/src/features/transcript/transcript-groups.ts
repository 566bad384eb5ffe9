/** The rows of a transcript grouped for drawing: single rows, and runs of consecutive tool rows. */

import { FOLD_AT_ROWS } from "./limits";
import { is_running, type ToolEntry, type TranscriptEntry } from "./transcript-model";

export type TranscriptGroup =
  | { kind: "single"; index: number; entry: TranscriptEntry }
  | { kind: "run"; index: number; rows: ToolEntry[] };

/** Each group remembers the index of its first row, which keys its drawing. */
export function group_entries(entries: readonly TranscriptEntry[]): TranscriptGroup[] {
  const groups: TranscriptGroup[] = [];
  entries.forEach((entry, index) => {
    const last = groups[groups.length - 1];
    if (entry.kind !== "tool") groups.push({ kind: "single", index, entry });
    else if (last?.kind === "run" && last.index + last.rows.length === index) last.rows.push(entry);
    else groups.push({ kind: "run", index, rows: [entry] });
  });
  return groups;
}

export function folds(run: readonly ToolEntry[]): boolean {
  return run.length >= FOLD_AT_ROWS;
}

/** The key of a run's open state: the id of its first call. */
export function run_key(run: readonly ToolEntry[]): string {
  return run[0].ids[0] ?? "";
}

/** A run nobody toggled is open while it is the transcript's last run or one of its calls runs. */
export function run_open(run: readonly ToolEntry[], last_run: boolean, toggled: boolean | undefined): boolean {
  return toggled ?? (last_run || run.some(is_running));
}

export function fold_label(run: readonly ToolEntry[]): string {
  return `${run.reduce((sum, row) => sum + row.count, 0)} tool calls`;
}
