/** What a card tile says: its queue number or waits, its state line, its who line, its classes. */

import type { Task } from "../../../store/board-types";
import type { LiveTaskState } from "../live/live-record";
import { open_question, type Question } from "../live/needs";
import { merge_target, unfinished_waits } from "../waits";

const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

/** A Ready card either waits for cards that have not finished, or holds its place in the queue. */
export type QueueMark = { waits: Task[] } | { number: number };

/** Walking Ready in drawn order: waiting cards get their waits, every other card the next number from 1. */
export function start_queue_marks(ready: readonly Task[], all: readonly Task[]): Map<string, QueueMark> {
  const marks = new Map<string, QueueMark>();
  let next = 1;
  for (const card of ready) {
    const waits = unfinished_waits(card, all);
    marks.set(card.id, waits.length > 0 ? { waits } : { number: next++ });
  }
  return marks;
}

/** Whether two marks say the same: the same number, or the same cards waited for in the same order. */
export function same_mark(a: QueueMark | undefined, b: QueueMark | undefined): boolean {
  if (a === b) return true;
  if (a === undefined || b === undefined) return false;
  if ("number" in a) return "number" in b && a.number === b.number;
  return "waits" in b && a.waits.length === b.waits.length && a.waits.every((card, i) => card === b.waits[i]);
}

/** Whether two columns' marks say the same for every card. */
export function same_marks(a: ReadonlyMap<string, QueueMark>, b: ReadonlyMap<string, QueueMark>): boolean {
  if (a === b) return true;
  if (a.size !== b.size) return false;
  for (const [id, mark] of a) if (!same_mark(mark, b.get(id))) return false;
  return true;
}

/** "12s", "3m 04s", "2h 05m": how long a live agent has been in its state. */
export function clock_text(elapsed_ms: number): string {
  const seconds = Math.max(0, Math.floor(elapsed_ms / SECOND));
  if (seconds < 60) return `${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes}m ${String(seconds % 60).padStart(2, "0")}s`;
  return `${Math.floor(minutes / 60)}h ${String(minutes % 60).padStart(2, "0")}m`;
}

/** How long after `elapsed_ms` the clock's text changes: a second, or from an hour on a minute. */
export function clock_holds_for(elapsed_ms: number): number {
  const ms = Math.max(0, elapsed_ms);
  return ms < HOUR ? SECOND - (ms % SECOND) : MINUTE - (ms % MINUTE);
}

/** How long after `elapsed_ms` the text of `time_ago` changes: when the unit it counts in next turns. */
export function time_ago_holds_for(elapsed_ms: number): number {
  const ms = Math.max(0, elapsed_ms);
  const unit = ms < MINUTE ? SECOND : ms < HOUR ? MINUTE : ms < DAY ? HOUR : DAY;
  return unit - (ms % unit);
}

/** "12s ago", "5m ago", "3h ago", "2d ago". */
export function time_ago(elapsed_ms: number): string {
  const ms = Math.max(0, elapsed_ms);
  if (ms < MINUTE) return `${Math.floor(ms / SECOND)}s ago`;
  if (ms < HOUR) return `${Math.floor(ms / MINUTE)}m ago`;
  if (ms < DAY) return `${Math.floor(ms / HOUR)}h ago`;
  return `${Math.floor(ms / DAY)}d ago`;
}

/** When the card's who line counts from: arrival in Review or a custom column, else its last change. */
export function reference_time(card: Task, custom_column: boolean): string {
  if (card.column === "review" && card.reviewSince) return card.reviewSince;
  if (custom_column && card.columnSince) return card.columnSince;
  return card.lastActedAt ?? card.createdAt;
}

/** A card lingering in Review is aged after a day; in a custom column aging after one day, aged after three. */
export function age_mark(card: Task, custom_column: boolean, now: number): "aging" | "aged" | undefined {
  const since = Date.parse(reference_time(card, custom_column));
  return Number.isNaN(since) ? undefined : age_of(card.column, custom_column, now - since);
}

function age_of(column: string, custom_column: boolean, age: number): "aging" | "aged" | undefined {
  if (column === "review") return age >= DAY ? "aged" : undefined;
  if (!custom_column) return undefined;
  if (age >= 3 * DAY) return "aged";
  return age >= DAY ? "aging" : undefined;
}

export function who_label(card: Task): string {
  if (card.lastActor === "agent") return "Agent";
  if (card.lastActor === "assistant") return "Assistant";
  return "You";
}

/** The who line at a moment: "You · 5m ago". */
export function who_text(card: Task, custom_column: boolean, now: number): string {
  return who_line(card, custom_column)(now).text;
}

/** The who line of a card as a function of the time, with its age mark; the card's times are read once. */
export function who_line(card: Task, custom_column: boolean): (now: number) => { text: string; mark?: "aging" | "aged"; until?: number } {
  const label = who_label(card);
  const parsed = Date.parse(reference_time(card, custom_column));
  const since = Number.isNaN(parsed) ? undefined : parsed;
  return (now) => {
    const text = `${label} · ${time_ago(since === undefined ? 0 : now - since)}`;
    if (since === undefined) return { text, until: Number.POSITIVE_INFINITY };
    // The marks turn at whole days, where the text's unit turns too.
    const until = now + time_ago_holds_for(now - since);
    const mark = age_of(card.column, custom_column, now - since);
    return mark ? { text, mark, until } : { text, until };
  };
}

/** The state word of an agent waiting on a question in its terminal. */
const QUESTION_WORDS: Readonly<Record<Question, string>> = { trust: "untrusted", "sign-in": "sign-in", "auto-mode": "auto-mode", question: "asking" };

/** The word of a card's state line. */
export function card_state_word(card: Task, live: LiveTaskState, untrusted: boolean): string {
  if (live.rebasing) return "rebasing";
  if (live.committing) return "committing";
  if (live.merging) return "merging";
  if (live.session) {
    const question = open_question(live);
    if (question) return QUESTION_WORDS[question];
    return live.sub ?? (untrusted ? "untrusted" : "starting");
  }
  return card.agentDied ? "died" : "stopped";
}

/**
 * Whether the tile has a state line: something is asked of the card or it is merging in Approved,
 * or it started and the board knows its live state while it is in Development or Review or its
 * session lives.
 */
export function has_state_line(card: Task, live: LiveTaskState | undefined): boolean {
  if (!live) return false;
  if (live.committing || live.rebasing || (live.merging && card.column === "approved")) return true;
  return Boolean(card.started) && (card.column === "development" || card.column === "review" || Boolean(live.session));
}

const PULSING = new Set(["working", "rebasing", "committing", "merging"]);

export function state_pulses(word: string): boolean {
  return PULSING.has(word);
}

/** The line under the state word, with its tooltip. */
export function state_detail(card: Task, live: LiveTaskState, word: string): { text: string; title?: string } | undefined {
  if (word === "blocked" && live.blockedBy) {
    const detail = live.blockedDetail;
    return { text: live.blockedBy.replaceAll("_", " "), ...(typeof detail === "string" && detail ? { title: detail } : {}) };
  }
  if (word === "died" && card.agentDied) return { text: card.agentDied.split("\n")[0], title: card.agentDied };
  if (word === "merging") {
    const targets = [...new Set(card.repos.map((repo) => merge_target(card, repo)).filter((target) => target !== undefined))];
    return { text: `into ${targets.join(", ")}` };
  }
  return undefined;
}

/** The waits badge of a waiting card. */
export function waits_badge(waits: readonly Task[]): { text: string; title: string } {
  return { text: `after ${waits[0].title}`, title: `Waiting for ${waits.map((card) => card.title).join(", ")}` };
}
