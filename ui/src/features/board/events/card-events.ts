/** What each program event of a card's log does to the board. */

import { turns_running } from "../../../backend/agent-processes";
import { capture, is_dead } from "../../../backend/command-windows";
import type { JsonObject } from "../../../store/json";
import type { ReviewComment, Task } from "../../../store/board-types";
import { find_card, patch_card, type CardPatch } from "../board-edits";
import { column_label } from "../columns";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import { died_event, type DiedEvent, type WithExtensions } from "../core/board-extensions";
import type { BoardState } from "../core/board-state";
import type { ProjectSession } from "../core/project-session";
import type { LogReading } from "../core/stores";
import type { WithTurnGrants } from "../core/turn-grants";
import { agent_death_text } from "../death-text";
import { update_card_fields } from "../filing/update-card-fields";
import { poll_sessions, type SessionPolling } from "../polling/session-poll";
import { run_on_arrival } from "../moves/move-card";
import { file_created_card } from "./file-created-card";
import { BranchNameRefused } from "../branch-names";
import { RefusedLine } from "./refused-line";

/** What applying a card's program events uses of the board. */
export type CardEventHandling = BoardAccess & BoardState & WithChrome & WithExtensions & LogReading & WithTurnGrants & SessionPolling;

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/**
 * Applies one program event of a card's log; answers false when the reading must stop at
 * this line (its operation failed and is tried again later).
 */
export async function handle_card_event(b: CardEventHandling, session: ProjectSession, card_id: string, at: number, event: JsonObject): Promise<boolean> {
  if (!find_card(session.board, card_id)) return true;
  const on_chain = (failure: string, operation: () => Promise<void>) =>
    b.events.run(refusing(b, card_id, operation), (error) => b.chrome.report_error(`${failure}${error}`, card_id));
  switch (event.type) {
    case "complete":
      await signal_complete(b, session, card_id, at);
      return true;
    case "create":
      return on_chain("Could not file the task the agent asked for: ", () => file_created_card(b, session, event, at, "agent"));
    case "comment":
      return on_chain("Could not file the review comment the agent left: ", () => add_agent_comment(b, session, card_id, event));
    case "window":
      return on_chain("Could not open the window the turn asked for: ", async () => {
        await require_turn(b, card_id, "window");
        const card = find_card(session.board, card_id);
        if (card) await b.extensions.open_requested_window(session.project, card, { name: text(event.name), command: text(event.command) });
      });
    case "fields":
      return on_chain("Could not save the fields the agent set: ", async () => {
        await require_turn(b, card_id, "fields");
        const card = find_card(session.board, card_id);
        const changes = { ticket: optional_text(event.ticket), base: optional_text(event.base) };
        if (card) await update_card_fields(b, session.project, card, changes, "agent");
      });
    case "died": {
      const died = died_event(event);
      return on_chain("Could not record a line dying: ", () =>
        died.window === "agent" ? record_agent_death(b, session, card_id, died) : record_run_death(b, session, card_id, died, at),
      );
    }
    case "reply":
      await apply_agent_reply(b, session, card_id, at, event);
      return true;
    default:
      return true;
  }
}

function optional_text(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

/**
 * Runs the operation; a refused line (or a branch name from it that git would not take) is
 * reported in its own words but still counts as read, since reading it again cannot change it.
 */
function refusing(b: WithChrome, card_id: string, operation: () => Promise<void>): () => Promise<void> {
  return async () => {
    try {
      await operation();
    } catch (error) {
      if (!(error instanceof RefusedLine || error instanceof BranchNameRefused)) throw error;
      b.chrome.report_error(error.message, card_id);
    }
  };
}

/**
 * "window" and "fields" lines ask for a shell line run or a card changed on the agent's word:
 * only a prompt action's turn on the card may ask that. A card's own agent can append to its
 * log, so these lines from anyone else are refused.
 */
async function require_turn(b: WithTurnGrants, card_id: string, type: string): Promise<void> {
  if (b.turn_grants.holds(card_id)) return;
  const turns = await turns_running();
  if (turns.some((turn) => turn.card === card_id)) return;
  throw new RefusedLine(`A "${type}" line in this card's log was ignored: only a prompt action running on the card may ask for that.`);
}

/** Only a card in Development or Review moves on its agent's completion. */
export function moves_on_completion(card: Task): boolean {
  return card.column === "development" || card.column === "review";
}

/**
 * What the agent's completion at `at` (seconds) sets on such a card: it is in Review, put there by
 * the agent, and unread unless the person has it open (`seen`).
 */
export function completed_fields(at: number, seen: boolean): CardPatch {
  const when = new Date(at * 1000).toISOString();
  return { column: "review", reachedReviewBy: "agent", reviewSeen: seen, reviewSince: when, lastActor: "agent", lastActedAt: when };
}

/** The card is the one the person has open on the shown board. */
function is_looked_at(b: BoardAccess & BoardState, session: ProjectSession, card_id: string): boolean {
  return b.open_session() === session && b.snapshot().selected === card_id;
}

/** The agent's completion: a card in Development or Review moves to Review, keeping its session. */
async function signal_complete(b: BoardAccess & BoardState & WithChrome & WithExtensions, session: ProjectSession, card_id: string, at: number): Promise<void> {
  const card = find_card(session.board, card_id);
  if (!card) return;
  if (!moves_on_completion(card)) {
    if (card.column !== "done") {
      const label = column_label(card.column, session.project.columns ?? []);
      b.chrome.report_error(
        `Signalled complete from ${label}, so it stayed there. Only Development and Review move on that signal. Open its terminal to see what the agent did.`,
        card_id,
      );
    }
    return;
  }
  await b.patch_card_in(session.id, card_id, completed_fields(at, is_looked_at(b, session, card_id)));
  const moved = find_card(session.board, card_id) ?? card;
  b.chrome.notify_need("review", at, session.project, moved);
  run_on_arrival(b, session.project, card_id, "review");
}

/** A death of the card's agent: its exit and last output are kept on the card and shown. */
export async function record_agent_death(b: SessionPolling & WithChrome, session: ProjectSession, card_id: string, died: DiedEvent): Promise<void> {
  if (!(await is_dead(died.pane))) return;
  const captured = await capture({ run: { id: died.pane } });
  const death = agent_death_text(died.status, died.signal, captured);
  if (death) {
    await b.patch_card_in(session.id, card_id, { agentDied: death });
    b.chrome.report_error(death, card_id);
  }
  if (b.live.record(session.id, card_id).session) await poll_sessions(b);
}

async function record_run_death(b: WithExtensions, session: ProjectSession, card_id: string, died: DiedEvent, at: number): Promise<void> {
  await b.extensions.record_run_death(session.project, find_card(session.board, card_id), died, at);
}

/** The agent answered a review comment; an unknown comment id changes no comment. */
async function apply_agent_reply(b: BoardAccess, session: ProjectSession, card_id: string, at: number, event: JsonObject): Promise<void> {
  await b.change_board(session.id, (board) => {
    const card = find_card(board, card_id);
    return card ? patch_card(board, card_id, replied_fields(card, at, event)) : board;
  });
}

/** What the agent's reply line sets on the card: the answer under its comment, and the agent as the last to act. */
export function replied_fields(card: Task, at: number, event: JsonObject): CardPatch {
  const draft = (card.draft ?? []).map((comment) =>
    comment.id === event.comment
      ? { ...comment, status: "answered" as const, replies: [...comment.replies, { at, from: "agent" as const, body: text(event.body) }] }
      : comment,
  );
  return { ...(card.draft ? { draft } : {}), lastActor: "agent", lastActedAt: new Date(at * 1000).toISOString() };
}

/** A review comment an agent left: filed as a draft beside the person's, hung on its line where it can be found. */
export async function add_agent_comment(b: BoardAccess & WithExtensions, session: ProjectSession, card_id: string, event: JsonObject): Promise<void> {
  const project = session.project;
  const card = find_card(session.board, card_id);
  const id = text(event.id);
  const repo = text(event.repo);
  if (!card || !project.repos.some((known) => known.name === repo) || card.draft?.some((comment) => comment.id === id)) return;
  const line = typeof event.line === "number" ? event.line : 0;
  const anchor = await b.extensions.anchor_comment(project, card, { repo, file: text(event.file), context: text(event.context), line });
  const comment: ReviewComment = {
    id,
    from: "agent",
    status: "open",
    replies: [],
    repo,
    file: text(event.file),
    changeKey: anchor?.changeKey ?? "",
    ...(anchor?.line ? { line: anchor.line } : {}),
    context: anchor?.context ?? text(event.context),
    body: text(event.body),
  };
  await b.change_board(session.id, (board) => {
    const now = find_card(board, card_id);
    if (!now || now.draft?.some((known) => known.id === id)) return board;
    const draft = [...(now.draft ?? []), comment];
    return patch_card(board, card_id, { draft, comments: draft.length });
  });
}
