/**
 * The proposals of an assistant log: which are open, which were confirmed from outside but
 * need the person, as the log's lines say. A confirmation from outside ("by" "remote") of a
 * proposal whose consequence reaches past the board does not close it: any local process can
 * append that line.
 */

import type { JsonObject } from "../../store/json";
import { proposal_of, type Proposal } from "./proposal";
import type { Project } from "../../store/projects";
import { reaches_past_board } from "./proposal-rules";

export interface AnswerEvent {
  proposal: string;
  ok: boolean;
  note?: string;
  by?: string;
}

export function answer_of(event: JsonObject): AnswerEvent | undefined {
  if (typeof event.proposal !== "string") return undefined;
  return {
    proposal: event.proposal,
    ok: event.ok === true,
    ...(typeof event.note === "string" ? { note: event.note } : {}),
    ...(typeof event.by === "string" ? { by: event.by } : {}),
  };
}

/** A remote Yes that must go back to the person instead of being applied. */
export function remote_yes_needs_person(proposal: Proposal, answer: AnswerEvent, project: Project | undefined): boolean {
  return answer.by === "remote" && answer.ok && reaches_past_board(proposal, project);
}

/** What one answer does to an open proposal. */
export type Closing = { kind: "closed"; proposal: Proposal; answer: AnswerEvent } | { kind: "held"; proposal: Proposal } | { kind: "none" };

/** The proposals still open, kept up to date line by line. */
export class ProposalTracker {
  private readonly open = new Map<string, Proposal>();
  /** Proposals a remote Yes put back to the person. */
  readonly confirmed_outside = new Set<string>();
  /** Every proposal id seen, so a line repeated is not taken twice. */
  private readonly seen = new Set<string>();

  /** Adds a proposed line; false when its id was seen before. */
  add(proposal: Proposal): boolean {
    if (this.seen.has(proposal.id)) return false;
    this.seen.add(proposal.id);
    this.open.set(proposal.id, proposal);
    return true;
  }

  /** `project` answers the log's project as it stands: its columns say which moves run actions on arrival. */
  constructor(private readonly project: () => Project | undefined) {}

  close(answer: AnswerEvent): Closing {
    const proposal = this.open.get(answer.proposal);
    if (!proposal) return { kind: "none" };
    if (remote_yes_needs_person(proposal, answer, this.project())) {
      this.confirmed_outside.add(proposal.id);
      return { kind: "held", proposal };
    }
    this.open.delete(proposal.id);
    this.confirmed_outside.delete(proposal.id);
    return { kind: "closed", proposal, answer };
  }

  is_open(id: string): boolean {
    return this.open.has(id);
  }

  get(id: string): Proposal | undefined {
    return this.open.get(id);
  }

  /** The open proposals in log order. */
  list(): Proposal[] {
    return [...this.open.values()];
  }
}

/** The tracker after reading these events in order. */
export function track_events(events: readonly JsonObject[], project?: Project): ProposalTracker {
  const tracker = new ProposalTracker(() => project);
  for (const event of events) {
    if (event.type === "propose") {
      const proposal = proposal_of(event);
      if (proposal) tracker.add(proposal);
    } else if (event.type === "answer") {
      const answer = answer_of(event);
      if (answer) tracker.close(answer);
    }
  }
  return tracker;
}

/** The proposals of the log that wait for the person, without those applied by themselves. */
export function open_proposals(events: readonly JsonObject[], project: Project | undefined, applied: ReadonlySet<string> = new Set()): Proposal[] {
  return track_events(events, project)
    .list()
    .filter((proposal) => !applied.has(proposal.id));
}
