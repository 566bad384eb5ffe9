/** What a card needs from a person, drawn as a badge on its tile and in the agents list. */

import type { Task } from "../../../store/board-types";
import type { SubState } from "../../../store/events/hooks";
import type { Action } from "../../../store/projects";
import { is_custom_column } from "../columns";
import type { LiveTaskState } from "./live-record";

export type Needs = "failed" | "changed" | "stuck" | "review" | "untrusted" | "died" | "waiting" | "blocked" | "idle";

export interface NeedsFacts {
  session: boolean;
  sub: SubState | undefined;
  /** An action or request runs on the card right now. */
  acting: boolean;
  untrusted: boolean;
  actions: readonly Action[];
  /** Names of the actions running for the card as one-shot turns. */
  running: readonly string[];
  ahead: boolean;
}

/** Whether an action of the project that is not running again failed on its last run on the card. */
export function action_failed(card: Task, actions: readonly Action[], running: readonly string[]): boolean {
  const runs = card.ranByAction ?? {};
  return actions.some(
    (action) =>
      !running.includes(action.name) &&
      Object.hasOwn(runs, action.name) &&
      Object.values(runs[action.name]).some((record) => Boolean(record.error)),
  );
}

function needs_in_development(card: Task, facts: NeedsFacts): Needs | undefined {
  if (facts.untrusted) return "untrusted";
  if (!facts.session) return card.agentDied ? "died" : undefined;
  return facts.sub === "waiting" || facts.sub === "blocked" || facts.sub === "idle" ? facts.sub : undefined;
}

export function card_needs(card: Task, facts: NeedsFacts): Needs | undefined {
  if (is_custom_column(card.column)) {
    if (action_failed(card, facts.actions, facts.running)) return "failed";
    return facts.ahead ? "changed" : undefined;
  }
  if (card.asked || facts.acting || (facts.session && facts.sub === "working")) return undefined;
  if (card.mergeBlocked || card.doneBlocked) return "stuck";
  if (card.column === "review") return "review";
  if (card.column !== "development") return undefined;
  return needs_in_development(card, facts);
}

/** A question the agent waits on in its terminal; "question" is one the session host could not name. */
export type Question = "trust" | "sign-in" | "auto-mode" | "question";

const NAMED: ReadonlySet<string> = new Set(["trust", "sign-in", "auto-mode"]);

/**
 * The question a card's agent waits on: its terminal has stood still while no hook has come since
 * its prompt went in (it is starting, or a typed message is unheard), or while its hooks say it
 * works (an agent at work keeps its terminal moving). At its prompt, quiet is plain idle.
 */
export function open_question(record: LiveTaskState | undefined): Question | undefined {
  if (!record?.session || !record.quiet) return undefined;
  if (record.sub !== undefined && record.sub !== "working" && !record.typed) return undefined;
  return record.question !== undefined && NAMED.has(record.question) ? (record.question as Question) : "question";
}

/** The sub-state the card shows: an agent at an open question waits for the person, whatever its hooks said last. */
export function shown_sub(record: LiveTaskState | undefined): SubState | undefined {
  return open_question(record) ? "waiting" : record?.sub;
}

/**
 * A Claude Code card whose agent waits on the folder trust question: the session host read it on
 * the quiet screen, or the session stays quiet with no hook while its first repository is not
 * among the folders Claude Code trusts. A session just begun is starting, not untrusted. A session
 * found at open (no start time) whose log says nothing counts too.
 */
export function is_untrusted(
  card: Task,
  record: LiveTaskState | undefined,
  first_repo_path: string | undefined,
  trusted: ReadonlySet<string> | undefined,
): boolean {
  if (card.agent === "codex") return false;
  if (open_question(record) === "trust") return true;
  if (!record?.session || record.sub !== undefined) return false;
  if (record.since !== undefined && !record.quiet) return false;
  if (!first_repo_path || trusted === undefined) return false;
  return !trusted.has(first_repo_path);
}
