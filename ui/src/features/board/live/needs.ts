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

/**
 * A Claude Code card whose session has stayed silent (no hook yet, past the time a start takes)
 * while its first repository is not among the folders Claude Code trusts: it waits on the trust
 * prompt. A session just begun is starting, not untrusted. Unknown until both the path and the
 * trusted folders are known.
 */
export function is_untrusted(
  card: Task,
  record: LiveTaskState | undefined,
  first_repo_path: string | undefined,
  trusted: ReadonlySet<string> | undefined,
): boolean {
  if (card.agent === "codex") return false;
  if (!record?.session || record.sub !== undefined) return false;
  if (record.since !== undefined && !record.silent) return false;
  if (!first_repo_path || trusted === undefined) return false;
  return !trusted.has(first_repo_path);
}
