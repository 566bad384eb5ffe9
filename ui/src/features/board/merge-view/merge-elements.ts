/**
 * What a card tile shows of merging: the merge state per repo, its flags, the staleness notes
 * and the recovery buttons, as plain values the views draw.
 */

import type { Task } from "../../../store/board-types";
import { plural } from "../../../ui/plural";
import { is_custom_column } from "../columns";
import type { LiveTaskState } from "../live/live-record";
import { merge_order, merge_progress } from "../merge/merge-values";
import { merge_target, own_entry } from "../waits";

/** The card's distinct values of a per-repo map over its repos, joined, or the fallback. */
function distinct(card: Task, of: (repo: string) => string | undefined, fallback: string): string {
  const values = [...new Set(card.repos.map(of).filter((value): value is string => value !== undefined))];
  return values.length > 0 ? values.join(", ") : fallback;
}

/** Where the card merges: its targets without repeats ("U"). */
export function merge_targets_text(card: Task): string {
  return distinct(card, (repo) => merge_target(card, repo), "the target branch");
}

/** What the card forked from: its bases without repeats ("Q"). */
export function bases_text(card: Task): string {
  return distinct(card, (repo) => own_entry(card.baseByRepo, repo), "the base branch");
}

function failed_pushes(card: Task): string[] {
  return Object.keys(card.pushFailedByRepo ?? {});
}

/** A card has merge state when it has repos and is in Approved or has a failed push. */
export function has_merge_state(card: Task): boolean {
  return card.repos.length > 0 && (card.column === "approved" || failed_pushes(card).length > 0);
}

/** The flags shown while the merge rows are closed. */
export function merge_flags(card: Task): string[] {
  const flags: string[] = [];
  const progress = merge_progress(card);
  if (progress.partial) flags.push(`${progress.merged.length} / ${card.repos.length} LANDED`);
  if (failed_pushes(card).length > 0) flags.push("NOT PUSHED");
  return flags;
}

export type RowStatus = "merged" | "blocked" | "queued";

export interface MergeRow {
  repo: string;
  /** The repo's merge target, or "?" when the card has none there. */
  target: string;
  status: RowStatus;
  /** The text of the repo's failed push, when it failed. */
  push_failure?: string;
  /** Why a blocked repo cannot merge now. */
  why?: string;
}

export function merge_rows(card: Task, live: LiveTaskState): MergeRow[] {
  return merge_order(card).map((repo) => {
    const status = own_entry(card.mergeStateByRepo, repo) ?? "queued";
    const row: MergeRow = { repo, target: merge_target(card, repo) ?? "?", status };
    const push_failure = own_entry(card.pushFailedByRepo, repo);
    if (push_failure !== undefined) row.push_failure = push_failure;
    const why = own_entry(live.blockedWhy, repo);
    if (status === "blocked" && why !== undefined) row.why = why;
    return row;
  });
}

export interface StaleNotes {
  notes: string[];
  /** An Approved card whose branch no longer merges cleanly with its base. */
  stale: boolean;
}

export function stale_notes(card: Task, live: LiveTaskState): StaleNotes {
  const notes: string[] = [];
  const approved = card.column === "approved";
  const moved = `${bases_text(card)} moved ${plural(live.behind ?? 0, "commit")}`;
  if (approved && live.dirty && !live.committing) notes.push("Uncommitted changes; merging when they land.");
  if (approved && live.waitingOn) notes.push(`Waiting for “${live.waitingOn}” to merge first.`);
  if (is_custom_column(card.column) && live.ahead) {
    notes.push(`This card landed, then picked up more commits. Approve it again to put them on ${merge_targets_text(card)}.`);
  }
  if (approved && (live.behind ?? 0) > 0 && !live.conflicts) notes.push(`${moved}; rebases cleanly.`);
  const stale = approved && Boolean(live.conflicts);
  if (stale) notes.push(`${moved} since you signed off, and no longer rebases cleanly.`);
  return { notes, stale };
}

export type RecoveryKind = "approve-again" | "rebase" | "retry" | "push" | "retry-cleanup";

export interface RecoveryButton {
  kind: RecoveryKind;
  label: string;
  disabled: boolean;
  title?: string;
}

const AGENT_HAS_BRANCH = "The agent has this branch; wait for its turn to end.";

/** The agent holds the card branch: an ask under way, or its session working or waiting. */
export function agent_has_branch(live: LiveTaskState): boolean {
  return Boolean(live.rebasing || live.committing || (live.session && (live.sub === "working" || live.sub === "waiting")));
}

export function recovery_buttons(card: Task, live: LiveTaskState, queue_running: boolean): RecoveryButton[] {
  const buttons: RecoveryButton[] = [];
  const held = agent_has_branch(live);
  const holding = (kind: RecoveryKind, label: string): RecoveryButton =>
    held ? { kind, label, disabled: true, title: AGENT_HAS_BRANCH } : { kind, label, disabled: false };
  const approved = card.column === "approved";
  if (is_custom_column(card.column) && live.ahead) buttons.push({ kind: "approve-again", label: "Approve again", disabled: false });
  if (approved && live.conflicts) buttons.push(holding("rebase", "Rebase"));
  if (approved && has_merge_state(card) && !queue_running) {
    const blocked = merge_order(card).find((repo) => own_entry(card.mergeStateByRepo, repo) === "blocked");
    buttons.push(holding("retry", blocked ? `Retry ${blocked}` : "Retry merge"));
  }
  const pushes = failed_pushes(card);
  if (pushes.length > 0) {
    const label = card.repos.length > 1 && pushes.length === 1 ? `Push ${pushes[0]}` : "Push";
    buttons.push({ kind: "push", label, disabled: Boolean(live.pushing) });
  }
  if (card.doneBlocked) buttons.push({ kind: "retry-cleanup", label: "Retry cleanup", disabled: false });
  return buttons;
}
