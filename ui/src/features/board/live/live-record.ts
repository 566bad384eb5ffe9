/** What the board knows right now of a card's agent and the work in flight on it. Never saved. */

import type { Task } from "../../../store/board-types";
import type { HookState, SubState } from "../../../store/events/hooks";

/** Every field may be absent; an absent boolean is false. */
export interface LiveTaskState {
  /** The card's session exists on the machine. */
  session?: boolean;
  /** The agent's state from its hook lines; none while no hook line has been read. */
  sub?: SubState;
  /** Milliseconds since the epoch at which `sub` began. */
  since?: number;
  /** The session's terminal has printed and then stood still (the session host tells). */
  quiet?: boolean;
  /** The question the quiet terminal shows, when the session host knows it: "trust", "sign-in", "auto-mode". */
  question?: string;
  /** A message was typed into the session and no hook line has come since. */
  typed?: boolean;
  /** The error of the StopFailure that blocked the agent ("unknown" when it had none). */
  blockedBy?: string;
  blockedDetail?: unknown;
  transcript?: string;
  /** Every worktree of the card exists. */
  worktree?: boolean;
  worktreesLeft?: number;
  committing?: "merge" | "done";
  rebasing?: boolean;
  merging?: boolean;
  pushing?: boolean;
  /** "<command> · <repo>" while a setup command runs. */
  settingUp?: string;
  /** "<command> failed in <repo>". */
  setupFailed?: string;
  /** Approved card: the most commits a base has that the card branch lacks, over its repos. */
  behind?: number;
  /** Approved card: the branch no longer merges cleanly with its base in some repo. */
  conflicts?: boolean;
  /** Approved card: the uncommitted changes of its worktrees, empty when clean. */
  dirty?: string;
  /** A landed card in a custom column: its branch has commits a target lacks. */
  ahead?: boolean;
  /** The title of the card this one waits on to land. */
  waitingOn?: string;
  /** Approved card: per repo not merged yet, what would stop its merge. */
  blockedWhy?: Record<string, string>;
}

/** A change to a record: a key given as undefined removes it. */
export type LivePatch = { [K in keyof LiveTaskState]?: LiveTaskState[K] | undefined };

/** How the change moved the card's session: +1 a session began, -1 it ended, 0 no change. */
export type SessionChange = 1 | -1 | 0;

function without_absent(record: LivePatch): LiveTaskState {
  const present: Record<string, unknown> = {};
  for (const key in record) {
    const value = record[key as keyof LivePatch];
    if (value !== undefined) present[key] = value;
  }
  return present as LiveTaskState;
}

function session_change(old: LiveTaskState, patch: LivePatch): SessionChange {
  if (!("session" in patch)) return 0;
  const was = Boolean(old.session);
  const is = Boolean(patch.session);
  if (was === is) return 0;
  return is ? 1 : -1;
}

/**
 * The record with the patch laid over it. Setting `sub` to anything but "blocked" clears the
 * blocked facts; a change of `session` is answered so the running count can follow at once.
 */
export function apply_live_patch(old: LiveTaskState, patch: LivePatch): { record: LiveTaskState; session_change: SessionChange } {
  const clears_blocked = "sub" in patch && patch.sub !== "blocked";
  const merged: LivePatch = { ...old, ...(clears_blocked ? { blockedBy: undefined, blockedDetail: undefined } : {}), ...patch };
  const record = without_absent(merged);
  // A patch that changes nothing keeps the record itself, so the tiles that show it need not redraw.
  return { record: same_live_record(old, record) ? old : record, session_change: session_change(old, patch) };
}

/** Whether two records say the same: their keys equal, one level into the objects they hold. */
export function same_live_record(a: LiveTaskState, b: LiveTaskState): boolean {
  // Walked key by key, not through lists of keys: a project's opening compares every card's record.
  let count = 0;
  for (const key in a) {
    const name = key as keyof LiveTaskState;
    if (!Object.hasOwn(b, name) || (a[name] !== b[name] && !same_fields(a[name], b[name]))) return false;
    count++;
  }
  for (const _ in b) count--;
  return count === 0;
}

/** Whether two values are objects with the same own keys holding the same values. */
export function same_fields(a: unknown, b: unknown): boolean {
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null || Array.isArray(a) !== Array.isArray(b)) return false;
  const a_keys = Object.keys(a);
  return a_keys.length === Object.keys(b).length && a_keys.every((key) => Object.hasOwn(b, key) && (a as Record<string, unknown>)[key] === (b as Record<string, unknown>)[key]);
}

/** The running count moved by a session change; it never falls below 0. */
export function moved_count(count: number, change: SessionChange): number {
  return Math.max(0, count + change);
}

/** The live marks of what the card asked its agent, which only stand while the session lives. */
export function asked_live_state(card: Task, session_alive: boolean): Pick<LivePatch, "committing" | "rebasing"> {
  const asked = session_alive ? card.asked : undefined;
  return {
    committing: asked === "commit-merge" ? "merge" : asked === "commit-done" ? "done" : undefined,
    rebasing: asked === "rebase",
  };
}

/** The record of a card whose session was found gone. */
export function gone_patch(now: number): LivePatch {
  return { session: false, sub: "gone", since: now, committing: undefined, rebasing: false };
}

/**
 * A card's record as read from the machine: whether its session is listed and, when its log was
 * read, the hook state at the end of it.
 */
export function observed_live_state(card: Task, session: boolean, hook: HookState | null | undefined): LivePatch {
  return {
    session,
    sub: hook?.state,
    blockedBy: hook?.blockedBy,
    blockedDetail: hook?.blockedDetail,
    since: hook?.since,
    transcript: hook?.transcript,
    ...asked_live_state(card, session),
  };
}
