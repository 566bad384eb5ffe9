/** What the board reads about merging a card: its order of repos, its progress, its landings. */

import type { LandedRecord, Task } from "../../../store/board-types";
import type { LiveTaskState } from "../live/live-record";
import { own_entry } from "../waits";

/** The card's `mergeOrder` entries still among its repos, then its other repos in card order. */
export function merge_order(card: Task): string[] {
  const ordered = (card.mergeOrder ?? []).filter((repo) => card.repos.includes(repo));
  return [...new Set([...ordered, ...card.repos])];
}

export interface MergeProgress {
  merged: string[];
  blocked: string[];
  /** Every repo not merged yet. */
  remaining: string[];
  complete: boolean;
  partial: boolean;
}

export function merge_progress(card: Task): MergeProgress {
  const state = (repo: string) => own_entry(card.mergeStateByRepo, repo);
  const merged = card.repos.filter((repo) => state(repo) === "merged");
  const blocked = card.repos.filter((repo) => state(repo) === "blocked");
  const remaining = card.repos.filter((repo) => state(repo) !== "merged");
  return {
    merged,
    blocked,
    remaining,
    complete: card.repos.length > 0 && remaining.length === 0,
    partial: merged.length > 0 && remaining.length > 0,
  };
}

/** Branches git names no destination for in a merge's message, unless configured otherwise. */
const UNNAMED_TARGETS = ["main", "master"];

/**
 * The message git gives a merge of the branch by name, for a merge of one of its commits by id:
 * "Merge branch '<branch>'", and " into <target>" for a target other than main or master.
 */
export function merge_message(branch: string, target: string): string {
  const into = UNNAMED_TARGETS.includes(target) ? "" : ` into ${target}`;
  return `Merge branch '${branch}'${into}`;
}

/** A card that lands again keeps the target's commit from before its first landing. */
export function combine_landed(old: LandedRecord | undefined, landed: LandedRecord): LandedRecord {
  return { before: old?.before ?? landed.before, after: landed.after };
}

/** A card's map of repos as stored: absent while it has no entry. */
export function none_if_empty(map: Record<string, string>): Record<string, string> | undefined {
  return Object.keys(map).length > 0 ? map : undefined;
}

/** Where the card's changes start in a repo: before its landing when it landed, else its base. */
export function fork_ref(card: Task, repo: string): string | undefined {
  return own_entry(card.landedByRepo, repo)?.before ?? own_entry(card.baseByRepo, repo);
}

/** The merge order after a repo's row was dropped on another's: the dragged repo goes just before it. */
export function moved_merge_order(card: Task, dragged: string, onto: string): string[] {
  const order = merge_order(card).filter((repo) => repo !== dragged);
  const at = order.indexOf(onto);
  if (at < 0 || !card.repos.includes(dragged)) return merge_order(card);
  order.splice(at, 0, dragged);
  return order;
}

/**
 * The Approved card the queue lands next: the first in board order that is not passed over
 * and whose agent is not rebasing or committing for it.
 */
export function next_card_to_merge(
  cards: readonly Task[],
  live: Readonly<Record<string, LiveTaskState>>,
  passed_over: ReadonlySet<string>,
): Task | undefined {
  return cards.find((card) => {
    if (card.column !== "approved" || passed_over.has(card.id)) return false;
    const record = own_entry(live, card.id);
    return !record?.rebasing && !record?.committing;
  });
}
