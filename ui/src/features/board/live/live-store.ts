import type { Turn } from "../../../backend/agent-processes";
import { Controller } from "../../../ui/controller";
import type { AgentRow } from "./agent-rows";
import { apply_live_patch, moved_count, same_fields, same_live_record, type LivePatch, type LiveTaskState } from "./live-record";
import { card_session_name, running_count } from "./sessions";

/** Live records of one project, by card id. */
export type ProjectLive = Readonly<Record<string, LiveTaskState>>;

export interface LiveSnapshot {
  /** Project id → card id → record. A change of any record replaces its project's map. */
  records: Readonly<Record<string, ProjectLive>>;
  /** Agents holding a slot on the machine (or this app's card sessions) plus running one-shot turns. */
  running: number;
  /** The session names of the last listing, kept in step as cards' sessions begin and end. */
  sessions: ReadonlySet<string>;
  turns: readonly Turn[];
  /** The machine's agent count of the last listing, or null when it could not tell. */
  machine: number | null;
  /** The agents list's rows of every project but the open one, and of agents no board explains. */
  other_rows: readonly AgentRow[];
}

export interface LivePatchOf {
  project: string;
  card: string;
  patch: LivePatch;
}

const EMPTY: ProjectLive = Object.freeze({});

/**
 * What the board knows right now of every card's agent, on every project. Never saved. A
 * card's session beginning or ending moves the running count at once, so a start decided
 * right after another one already counts it.
 */
export class LiveStore extends Controller<LiveSnapshot> {
  /** Cards whose conversation was resumed without a prompt and whose agent has not reported its start. */
  readonly resume_pending = new Set<string>();

  constructor() {
    super({ records: {}, running: 0, sessions: new Set(), turns: [], machine: null, other_rows: [] });
  }

  project(project: string): ProjectLive {
    const records = this.snapshot().records;
    return Object.hasOwn(records, project) ? records[project] : EMPTY;
  }

  record(project: string, card: string): LiveTaskState {
    const records = this.project(project);
    return Object.hasOwn(records, card) ? records[card] : {};
  }

  set_live(project: string, card: string, patch: LivePatch): void {
    this.merge_live([{ project, card, patch }]);
  }

  /** The card's session has just begun (again): it is starting, with no word from its agent. */
  began_session(project: string, card: string, patch: LivePatch = {}): void {
    this.set_live(project, card, { ...patch, session: true, sub: undefined, since: Date.now(), quiet: undefined, question: undefined, typed: undefined });
  }

  merge_live(patches: readonly LivePatchOf[]): void {
    this.update((state) => {
      let { records, running, sessions } = state;
      for (const { project, card, patch } of patches) {
        const old = Object.hasOwn(records, project) && Object.hasOwn(records[project], card) ? records[project][card] : {};
        const { record, session_change } = apply_live_patch(old, patch);
        if (record !== old) records = { ...records, [project]: { ...(records[project] ?? {}), [card]: record } };
        if (session_change !== 0) {
          running = moved_count(running, session_change);
          sessions = with_session(sessions, card_session_name(card), session_change > 0);
        }
      }
      if (records === state.records && running === state.running && sessions === state.sessions) return state;
      return { ...state, records, running, sessions };
    });
  }

  /** Replaces a project's records whole, as read from the machine; a record read the same as before stays the same object. */
  replace_live(project: string, records: Record<string, LiveTaskState>): void {
    this.update((state) => {
      const before = this.project(project);
      const kept = keep_unchanged(before, records);
      return kept === before && Object.hasOwn(state.records, project) ? state : { ...state, records: { ...state.records, [project]: kept } };
    });
  }

  /** Remembers a listing of sessions, turns and slots, and recounts what runs from it; answers whether it differed from the last. */
  set_counts(sessions: ReadonlySet<string>, turns: readonly Turn[], machine: number | null): boolean {
    const before = this.snapshot();
    this.update((state) => {
      // A listing like the last one changes nothing, so the board does not redraw every poll.
      if (same_sessions(state.sessions, sessions) && same_list(state.turns, turns) && state.machine === machine) return state;
      return { ...state, sessions, turns, machine, running: running_count(sessions, turns, machine) };
    });
    return this.snapshot() !== before;
  }

  set_other_rows(other_rows: readonly AgentRow[]): void {
    this.update((state) => (same_list(state.other_rows, other_rows) ? state : { ...state, other_rows }));
  }
}

/** The new records, each one read the same as before replaced by the old object; the old map when nothing changed. */
function keep_unchanged(before: ProjectLive, after: Record<string, LiveTaskState>): ProjectLive {
  let changed = Object.keys(before).length !== Object.keys(after).length;
  const kept: Record<string, LiveTaskState> = {};
  for (const card in after) {
    const record = after[card];
    const old = Object.hasOwn(before, card) ? before[card] : undefined;
    const same = old !== undefined && (old === record || same_live_record(old, record));
    kept[card] = same ? old : record;
    changed ||= !same;
  }
  return changed ? kept : before;
}

function same_sessions(a: ReadonlySet<string>, b: ReadonlySet<string>): boolean {
  return a.size === b.size && [...a].every((name) => b.has(name));
}

/** Lists of flat records (turns, agent rows) that hold the same entries in the same order. */
function same_list<T extends object>(a: readonly T[], b: readonly T[]): boolean {
  return a.length === b.length && a.every((entry, i) => same_fields(entry, b[i]));
}

function with_session(sessions: ReadonlySet<string>, name: string, present: boolean): ReadonlySet<string> {
  const next = new Set(sessions);
  if (present) next.add(name);
  else next.delete(name);
  return next;
}
