/**
 * The project assistant beside the board: the open project's proposals, applied list and
 * open asks, the answers it writes to the assistant log, and the conversations of every
 * project. The dock renders from it; the board hands the assistant over through it when the
 * open project changes.
 */

import { failure_text } from "../../bridge/transport";
import { board_with_assistant_session } from "../../store/board";
import type { Board } from "../../store/board-types";
import { program_event } from "../../store/events/lines";
import { append_event, read_log } from "../../store/events/logs";
import type { JsonObject } from "../../store/json";
import { ASSISTANT_LOG } from "../../store/paths";
import type { Project } from "../../store/projects";
import { Controller } from "../../ui/controller";
import type { CardEventHandling, CardMoving, Selection, StartCap } from "../board";
import { apply_proposal, ProposalRefused } from "./apply-proposal";
import { board_apply_world, type ApplyLoans } from "./apply-world";
import type { AssistantConversation, ConversationHandlers } from "./conversation";
import { describe_proposal, said_text, type Description } from "./describe";
import { proposal_of, type Proposal } from "./proposal";
import { answer_of, open_proposals, ProposalTracker } from "./proposal-log";
import { proposal_refusal } from "./proposal-checks";
import { proposal_what } from "./proposal-what";
import { LONGEST_REFUSAL_SHOWN } from "./limits";
import { AssistantSessions, type AssistantHost } from "./sessions";

export interface AppliedProposal extends Proposal, Description {
  /** Applied by auto mode; false for the move the person asked for. */
  auto: boolean;
}

/** A proposal refused as read, for arguments its tool would not have filed. */
export interface RefusedProposal extends Proposal {
  reason: string;
}

export interface OpenAsk {
  id: string;
  text: string;
}

export interface AssistantSnapshot {
  /** The open project whose log these lists come from. */
  project: string | undefined;
  open: readonly Proposal[];
  /** Open proposals a confirmation from outside put back to the person. */
  confirmed_outside: ReadonlySet<string>;
  applied: readonly AppliedProposal[];
  refused: readonly RefusedProposal[];
  asks: readonly OpenAsk[];
  /** Lines of the assistant log the board has not applied yet. */
  behind: number;
  /** A card shift-clicked on the board, waiting to be added to the dock's prompt. */
  reference: string | undefined;
}

/** What the assistant asks of the window's chrome. */
export interface AssistantChrome {
  report_error(text: string, card?: string): void;
  clear_proposal_errors(): void;
}

export const APPLY_FAILED = "Could not apply the assistant's proposal:";
export const CHANGED_NOTHING = "The assistant's proposal changed nothing:";
export const PROJECT_CHANGED = "The project was changed before this was answered.";
/** The "by" of an answer the window wrote for a proposal whose arguments its tool would not have filed. */
export const REFUSED_BY = "refused";

/**
 * What the assistant uses of the board: its operations on the open project's cards, and the
 * assistant log's card events applied as the cards' own.
 */
export type AssistantBoard = CardEventHandling & CardMoving & Selection & StartCap;

/** An answer as its line in the assistant log says it. */
export interface WrittenAnswer {
  ok: boolean;
  note?: string;
}

interface AskWaiter {
  project: string;
  answer(text: string): void;
}

function empty_snapshot(project?: string): AssistantSnapshot {
  return { project, open: [], confirmed_outside: new Set(), applied: [], refused: [], asks: [], behind: 0, reference: undefined };
}

export class AssistantController extends Controller<AssistantSnapshot> {
  readonly sessions: AssistantSessions;
  /** The open project's log as events ("varnok" payloads), in log order. */
  events: JsonObject[] = [];
  tracker = this.new_tracker();
  /** Ask ids read from the open project's log, so a line read twice starts no second turn. */
  known_asks = new Set<string>();
  /** Asks handed to the conversation and not answered yet. */
  private readonly taken = new Set<string>();
  /** Proposals answered here whose answer line has not been read back yet. */
  private readonly answered_here = new Set<string>();
  private readonly waiters = new Map<string, AskWaiter>();

  constructor(
    readonly b: AssistantBoard,
    readonly chrome: AssistantChrome,
    host: AssistantHost,
    readonly loans: ApplyLoans,
  ) {
    super(empty_snapshot());
    this.sessions = new AssistantSessions(host);
  }

  set(change: Partial<AssistantSnapshot>): void {
    // A change that sets every field to what it holds draws nothing again.
    this.update((state) => (Object.entries(change).every(([key, value]) => state[key as keyof AssistantSnapshot] === value) ? state : { ...state, ...change }));
  }

  private new_tracker(): ProposalTracker {
    return new ProposalTracker(() => this.b.open_session()?.project);
  }

  /** Starts over for a project that became the open one; an open proposal its tool would not have filed is refused. */
  reset_for(project: string, events: JsonObject[], consumed: number): void {
    this.events = events;
    this.tracker = this.new_tracker();
    for (const event of events.slice(0, consumed)) this.track(event);
    this.known_asks = new Set();
    this.taken.clear();
    this.answered_here.clear();
    this.update(() => ({ ...empty_snapshot(project), open: open_proposals(events, this.b.open_session()?.project) }));
    for (const proposal of this.tracker.list()) {
      const refusal = this.refusal(proposal);
      if (refusal) this.refuse_by_itself(proposal, refusal);
    }
  }

  /** The open project was left: its lists go with it. */
  forget_project(): void {
    this.events = [];
    this.tracker = this.new_tracker();
    this.taken.clear();
    this.answered_here.clear();
    this.update(() => empty_snapshot());
  }

  /** Adds an event of the consumed lines to the tracker without acting on it. */
  private track(event: JsonObject): void {
    const proposal = event.type === "propose" ? proposal_of(event) : undefined;
    if (proposal) this.tracker.add(proposal);
    const answer = event.type === "answer" ? answer_of(event) : undefined;
    if (answer) this.tracker.close(answer);
  }

  /** The open list as the tracker has it, without what was applied or answered here. */
  refresh_open(): void {
    const applied = this.answered_by_itself();
    const open = this.tracker.list().filter((proposal) => !applied.has(proposal.id) && !this.answered_here.has(proposal.id));
    this.set({ open, confirmed_outside: new Set(this.tracker.confirmed_outside) });
    this.show_proposal_rows();
  }

  /** Gives each open, applied or refused proposal its row in the conversation, where it arrived. */
  show_proposal_rows(): void {
    const conversation = this.b.open_session() ? this.conversation() : undefined;
    const { open, applied, refused } = this.snapshot();
    if (conversation) this.sessions.show_proposals(conversation, [...open, ...applied, ...refused].map((proposal) => proposal.id));
  }

  /** An answer line was read back: the proposal is no longer one answered only here. */
  answer_read(proposal: string): void {
    this.answered_here.delete(proposal);
  }

  // The conversation of the open project.

  handlers(): ConversationHandlers {
    return {
      onSession: (conversation, session) => void this.store_session(conversation, session),
      onAnswered: (conversation, ask, text) => void this.answer_ask(conversation.project.id, ask, text),
      onProblem: (conversation, text) => {
        const open = this.b.open_session()?.id === conversation.project.id;
        this.chrome.report_error(open ? text : `In ${conversation.project.name}: ${text}`);
      },
    };
  }

  /** The open project's conversation, looked up with the board's session ids; none while no project is open. */
  conversation(): AssistantConversation | undefined {
    const session = this.b.open_session();
    if (!session) return undefined;
    const stored = session.board.assistant ?? {};
    return this.sessions.conversation_for(session.project, { claude: stored.claudeSessionId, codex: stored.codexSessionId }, this.handlers());
  }

  private async store_session(conversation: AssistantConversation, session: string | undefined): Promise<void> {
    const project = conversation.project.id;
    if (session === undefined && this.b.open_session()?.id === project) this.set({ applied: [], refused: [] });
    try {
      await this.b.change_board(project, (board) => board_with_assistant_session(board, conversation.agent, session));
    } catch (error) {
      this.chrome.report_error(`Could not save the assistant's session: ${failure_text(error)}`);
    }
  }

  // Proposals.

  describe(proposal: Proposal): Description {
    const session = this.b.open_session();
    const board = session?.board ?? this.b.snapshot().board;
    const project = session?.project ?? ({ id: "", name: "", repos: [] } as Project);
    return describe_proposal(proposal, {
      board,
      project,
      running: this.b.live.snapshot().running,
      cap: this.b.cap,
      reset_consequence: (card) => this.loans.reset_consequence(card),
    });
  }

  /**
   * Applies when ok, appends the answer line and takes the proposal off the open list. Answers
   * what the line says (a Yes that changed nothing is written as not ok, with why), or none when
   * nothing was written.
   */
  async answer_proposal(proposal: Proposal, ok: boolean, note?: string, by?: string): Promise<WrittenAnswer | undefined> {
    this.chrome.clear_proposal_errors();
    const project = this.b.open_session()?.id;
    try {
      if (!project) throw new Error("No project is open.");
      let answer = { ok, note };
      if (ok) {
        const applied = await apply_proposal(board_apply_world(this.b, this.loans), proposal);
        if (!applied.changed) {
          answer = { ok: false, note: applied.note };
          this.chrome.report_error(`${CHANGED_NOTHING} ${applied.note}`);
        }
      }
      await append_event(this.b.root, { project, log: ASSISTANT_LOG }, answer_line(proposal.id, answer.ok, answer.note, by));
      this.answered_here.add(proposal.id);
      this.set({ open: this.snapshot().open.filter((item) => item.id !== proposal.id) });
      return answer;
    } catch (error) {
      this.chrome.report_error(`${APPLY_FAILED} ${apply_error_text(error)}`);
      this.set({ applied: this.snapshot().applied.filter((item) => item.id !== proposal.id) });
      this.refresh_open();
      return undefined;
    }
  }

  /** Applies a proposal confirmed from outside; its answer line is already in the log. */
  async apply_confirmed(proposal: Proposal): Promise<void> {
    try {
      const applied = await apply_proposal(board_apply_world(this.b, this.loans), proposal);
      if (!applied.changed) this.chrome.report_error(`${CHANGED_NOTHING} ${applied.note}`);
    } catch (error) {
      this.chrome.report_error(`${APPLY_FAILED} ${apply_error_text(error)}`);
    }
  }

  /** Why the proposal's tool would not have filed its arguments for the open project, or nothing. */
  refusal(proposal: Proposal): string | undefined {
    const project = this.b.open_session()?.project;
    return project ? proposal_refusal(proposal, project) : undefined;
  }

  /**
   * Closes a proposal its tool would not have filed, puts it on the refused list and answers it
   * "refused" with the reason, without waiting; it is never put to the person or applied.
   */
  refuse_by_itself(proposal: Proposal, reason: string): void {
    const shown = clipped(reason);
    this.tracker.close({ proposal: proposal.id, ok: false, by: REFUSED_BY });
    this.set({ refused: [...this.snapshot().refused, { ...proposal, reason: shown }] });
    this.refresh_open();
    const project = this.b.open_session()?.id;
    if (!project) return;
    append_event(this.b.root, { project, log: ASSISTANT_LOG }, answer_line(proposal.id, false, shown, REFUSED_BY)).catch((error) =>
      this.chrome.report_error(`${APPLY_FAILED} ${failure_text(error)}`),
    );
  }

  /** The ids answered without the person: applied by a rule or refused for their arguments. */
  private answered_by_itself(): Set<string> {
    const { applied, refused } = this.snapshot();
    return new Set([...applied, ...refused].map((item) => item.id));
  }

  /** Puts the proposal on the applied list and answers it "applied", without waiting. */
  apply_by_itself(proposal: Proposal, auto: boolean): void {
    const applied: AppliedProposal = { ...proposal, ...this.describe(proposal), auto };
    this.set({ applied: [...this.snapshot().applied, applied] });
    this.show_proposal_rows();
    void this.answer_proposal(proposal, true, undefined, "applied");
  }

  /** Clear: every open proposal refused as cleared, then the conversation forgotten. */
  async clear(conversation: AssistantConversation): Promise<void> {
    for (const proposal of this.snapshot().open) await this.answer_proposal(proposal, false, undefined, "cleared");
    this.sessions.clear_conversation(conversation);
  }

  // Asks.

  add_ask(ask: OpenAsk): void {
    if (this.known_asks.has(ask.id)) return;
    this.known_asks.add(ask.id);
    this.set({ asks: [...this.snapshot().asks, ask] });
    this.take_next_ask();
  }

  /** Hands the oldest open ask to the conversation when it holds none and is not working. */
  take_next_ask(): void {
    const conversation = this.conversation();
    const next = this.snapshot().asks.find((ask) => !this.taken.has(ask.id));
    if (!conversation || !next || conversation.remote !== undefined || conversation.state === "working" || this.taken.size > 0) return;
    this.taken.add(next.id);
    void this.sessions.send_to_assistant(conversation, next.text, next.id);
  }

  /** Writes the said line of an answer and calls the asker waiting for it. */
  async answer_ask(project_id: string, ask: string, text: string): Promise<void> {
    const open = this.b.open_session();
    const is_open = open?.id === project_id;
    if (is_open) {
      this.taken.delete(ask);
      this.set({ asks: this.snapshot().asks.filter((item) => item.id !== ask) });
    }
    try {
      const waiting = await this.waiting_list(project_id, is_open);
      await append_event(this.b.root, { project: project_id, log: ASSISTANT_LOG }, { type: "said", ask, text: said_text(text, waiting) });
    } catch (error) {
      this.chrome.report_error(`Could not answer the assistant's question: ${failure_text(error)}`);
    }
    this.call_waiter(ask, text);
    if (is_open) this.take_next_ask();
  }

  private async waiting_list(project_id: string, is_open: boolean): Promise<{ id: string; what: string }[]> {
    let events: JsonObject[];
    let board: Board;
    let project: Project | undefined;
    if (is_open) {
      events = this.events;
      board = this.b.open_session()!.board;
      project = this.b.open_session()!.project;
    } else {
      events = (await read_log(this.b.root, { project: project_id, log: ASSISTANT_LOG })).map(program_event);
      board = await this.b.store.boards.load_board(project_id);
      project = this.b.project_named(project_id);
    }
    const applied = is_open ? this.answered_by_itself() : new Set<string>();
    return open_proposals(events, project, applied).map((proposal) => ({ id: proposal.id, what: proposal_what(proposal, board, project?.columns ?? []) }));
  }

  private call_waiter(ask: string, text: string): void {
    const waiter = this.waiters.get(ask);
    if (!waiter) return;
    this.waiters.delete(ask);
    waiter.answer(text);
  }

  stop_waiting(ask: string): void {
    this.waiters.delete(ask);
  }

  /** Registers the asker of an ask this window appends. */
  wait_for(project: string, ask: string, answer: (text: string) => void): void {
    this.waiters.set(ask, { project, answer });
  }

  /**
   * Answers every open ask of the project being left or deleted, sparing the one a
   * conversation running on in the background holds, and every waiter registered for it.
   */
  async answer_open_asks(project_id: string, text: string, spare: string | undefined): Promise<void> {
    const asks = this.snapshot().project === project_id ? this.snapshot().asks : [];
    const answered = new Set<string>();
    this.taken.clear();
    this.set({ asks: [] });
    for (const ask of asks) {
      if (ask.id === spare) continue;
      answered.add(ask.id);
      await this.write_said(project_id, ask.id, text);
      this.call_waiter(ask.id, text);
    }
    for (const [id, waiter] of [...this.waiters]) {
      if (waiter.project !== project_id || id === spare || answered.has(id)) continue;
      await this.write_said(project_id, id, text);
      this.call_waiter(id, text);
    }
  }

  private async write_said(project_id: string, ask: string, text: string): Promise<void> {
    await append_event(this.b.root, { project: project_id, log: ASSISTANT_LOG }, { type: "said", ask, text }).catch((error) =>
      this.chrome.report_error(`Could not answer the assistant's question: ${failure_text(error)}`),
    );
  }

  // Card references.

  reference_card(card: string | undefined): void {
    this.set({ reference: card });
  }
}

/** A refusal's own words; any other failure as the window words failures. */
function apply_error_text(error: unknown): string {
  return error instanceof ProposalRefused ? clipped(error.message) : failure_text(error);
}

/** A refusal as shown and logged: one that quotes a huge value keeps its head. */
function clipped(text: string): string {
  return text.length <= LONGEST_REFUSAL_SHOWN ? text : `${text.slice(0, LONGEST_REFUSAL_SHOWN)}…`;
}

export function answer_line(proposal: string, ok: boolean, note?: string, by?: string): JsonObject {
  return { type: "answer", proposal, ok, ...(note ? { note } : {}), ...(by ? { by } : {}) };
}
