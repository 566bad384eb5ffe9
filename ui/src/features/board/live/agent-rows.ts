/** The rows of the machine-wide agents list: each project's cards with an agent or a need, and agents no board explains. */

import type { Board, Task } from "../../../store/board-types";
import type { Action, CustomColumn } from "../../../store/projects";
import { column_label } from "../columns";
import type { LiveTaskState } from "./live-record";
import { card_needs, shown_sub, type Needs } from "./needs";
import { card_id_of_session, card_sessions, type Turn } from "./sessions";

export interface AgentRow {
  /** The project's name, or "Another Varnok on this machine". */
  project: string;
  /** The card's title, a session name, or "An agent this Varnok cannot see". */
  title: string;
  /** Absent on rows that no board explains. */
  id?: string;
  projectId?: string;
  /** The column label, "<action> · running" for a one-shot turn, or empty. */
  column: string;
  needs?: Needs;
}

export interface RowsProject {
  id: string;
  name: string;
  actions?: Action[];
  columns?: CustomColumn[];
}

/**
 * "open": the open project, whose records also tell of commits, rebases and merges under way and
 * of commits ahead. "other": a project read from disk, where only a running turn counts as acting.
 */
export type RowsScope = "open" | "other";

const OTHER_VARNOK = "Another Varnok on this machine";
const UNSEEN_AGENT = "An agent this Varnok cannot see";

function is_acting(record: LiveTaskState, has_turn: boolean, scope: RowsScope): boolean {
  if (has_turn) return true;
  return scope === "open" && Boolean(record.committing || record.rebasing || record.merging);
}

function card_rows(card: Task, project: RowsProject, record: LiveTaskState, turns: readonly Turn[], scope: RowsScope): AgentRow[] {
  const session = Boolean(record.session);
  const needs = card_needs(card, {
    session,
    sub: session ? shown_sub(record) : undefined,
    acting: is_acting(record, turns.length > 0, scope),
    untrusted: false,
    actions: project.actions ?? [],
    running: turns.map((turn) => turn.action),
    ahead: scope === "open" && Boolean(record.ahead),
  });
  const head = { project: project.name, title: card.title, id: card.id, projectId: project.id };
  const rows: AgentRow[] = [];
  if (session || needs) {
    rows.push({ ...head, column: column_label(card.column, project.columns ?? []), ...(needs ? { needs } : {}) });
  }
  for (const turn of turns) rows.push({ ...head, column: `${turn.action} · running` });
  return rows;
}

/** The rows of one project's cards, in board order. */
export function project_agent_rows(
  board: Board,
  project: RowsProject,
  records: Readonly<Record<string, LiveTaskState>>,
  turns: readonly Turn[],
  scope: RowsScope,
): AgentRow[] {
  return board.tasks.flatMap((card) => {
    const record = Object.hasOwn(records, card.id) ? records[card.id] : {};
    const own_turns = turns.filter((turn) => turn.card === card.id);
    return card_rows(card, project, record, own_turns, scope);
  });
}

/** A row per card session of this app whose card is on no board of any project. */
export function foreign_session_rows(sessions: Iterable<string>, known_card_ids: ReadonlySet<string>): AgentRow[] {
  return card_sessions(sessions)
    .filter((name) => !known_card_ids.has(card_id_of_session(name)!))
    .map((name) => ({ project: OTHER_VARNOK, title: name, column: "" }));
}

/** A row per agent the machine counts beyond this app's card sessions. */
export function unseen_agent_rows(sessions: Iterable<string>, machine_count: number | null): AgentRow[] {
  const unseen = (machine_count ?? 0) - card_sessions(sessions).length;
  return Array.from({ length: Math.max(0, unseen) }, () => ({ project: OTHER_VARNOK, title: UNSEEN_AGENT, column: "" }));
}

/** The open project's rows, then the other rows that do not belong to it. */
export function merge_agent_rows(current: readonly AgentRow[], other: readonly AgentRow[], open_project_id: string | undefined): AgentRow[] {
  return [...current, ...other.filter((row) => row.projectId === undefined || row.projectId !== open_project_id)];
}
