/** The chips of a card's action runs: one per project action that ran on the card or runs now. */

import type { RunRecord, Task } from "../../../store/board-types";
import type { Action } from "../../../store/projects";
import { time_ago } from "./tile-lines";

export interface RunSummary {
  failed: string[];
  abandoned: boolean;
  at: number;
  window: string | undefined;
  why: string;
}

/** One action's records on a card (repo → record) read as a whole. */
export function summarize_runs(records: Readonly<Record<string, RunRecord>>): RunSummary {
  const entries = Object.entries(records);
  const failed = entries.filter(([, record]) => Boolean(record.error)).map(([repo]) => repo);
  const several = entries.length > 1;
  return {
    failed,
    abandoned: entries.some(([, record]) => record.at === undefined),
    at: entries.reduce((latest, [, record]) => Math.max(latest, record.at ?? record.startedAt ?? 0), 0),
    window: entries.find(([, record]) => !record.error && record.window)?.[1].window,
    why: entries
      .filter(([, record]) => Boolean(record.error))
      .map(([repo, record]) => (several ? `${repo}: ${record.error}` : String(record.error)))
      .join("\n"),
  };
}

export type ChipState = "running" | "failed" | "abandoned" | "landed";

export interface RunChip {
  name: string;
  state: ChipState;
  /** The failure text shown under a failed chip. */
  why?: string;
  /** The tooltip at a moment (it tells how long ago the run was). */
  title(now: number): string;
}

function what_of(action: Action, summary: RunSummary | undefined, running: boolean): string {
  if (action.kind === "command") {
    const window = !running && summary?.window ? ` in ${summary.window}` : "";
    return `${action.command ?? ""}${window}`;
  }
  if (action.kind === "prompt") return (action.prompt ?? "").split("\n")[0];
  return action.merge ?? "";
}

/** The chips of the card, in the project's action order. */
export function run_chips(card: Task, actions: readonly Action[], running_action: string | undefined): RunChip[] {
  const runs = card.ranByAction ?? {};
  return actions.flatMap((action): RunChip[] => {
    const running = running_action === action.name;
    const records = Object.hasOwn(runs, action.name) ? runs[action.name] : undefined;
    if (!running && (!records || Object.keys(records).length === 0)) return [];
    const summary = records ? summarize_runs(records) : undefined;
    const what = what_of(action, summary, running);
    if (running) return [{ name: action.name, state: "running", title: () => `${action.name} · running · ${what}` }];
    const state: ChipState = summary!.failed.length > 0 ? "failed" : summary!.abandoned ? "abandoned" : "landed";
    const abandoned = summary!.abandoned ? " · abandoned, the app stopped mid-run" : "";
    return [
      {
        name: action.name,
        state,
        ...(state === "failed" ? { why: summary!.why } : {}),
        title: (now) => `${action.name} · ${what} · ${time_ago(now - summary!.at)}${abandoned}`,
      },
    ];
  });
}
