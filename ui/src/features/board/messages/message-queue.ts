/**
 * Everything typed for a card's agent waits in the card's `queued` list and goes to the
 * agent as one text when it can take it: at once when it is idle or has no session (it is
 * then resumed with the text as its prompt), else at its next idle moment, after an
 * interrupt, or 3 s after a resumed session reported its start.
 */

import { has_window } from "../../../backend/command-windows";
import { interrupt, send_text } from "../../../backend/sessions";
import { error_text, failure_text } from "../../../bridge/transport";
import type { Actor, Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { actor_stamp, find_card, patch_card, resumed_mark } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithOutbox } from "../core/outbox";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { check_card_session_id, ensure_card_port } from "../card-primitives";
import { start_card_agent } from "../start/card-agent";
import { without_entry, without_sent } from "./queue-edits";

/** How long a resumed session settles before its queue is sent. */
const RESUME_SETTLE_MS = 3000;

/** What sending a card's queued messages uses of the board. */
export type Messaging = BoardAccess & WithChrome & WithLive & WithOutbox;

/** Who sends: a person, or the application's own asks of the agent. */
export type Sender = Actor | "app";

/** Appends a message to the card's queue and sends the queue when the agent can take it. */
export async function queue_message(b: Messaging, project: Project, card_id: string, text: string): Promise<void> {
  const card = await b.card_in(project.id, card_id);
  if (!card) return;
  await b.patch_card_in(project.id, card_id, { queued: [...(card.queued ?? []), text], ...actor_stamp("you") });
  const live = b.live.record(project.id, card_id);
  if (live.sub === "idle" || !live.session) await send_queued_reporting(b, project, card_id);
}

/** `send_queued`, with a failure shown on the card. */
export async function send_queued_reporting(b: Messaging, project: Project, card_id: string): Promise<void> {
  try {
    await send_queued(b, project, card_id);
  } catch (error) {
    b.chrome.report_error(`Could not send the queued message: ${failure_text(error)}`, card_id);
  }
}

/**
 * Sends the whole queue as one text. Once it went, exactly the texts it took leave the queue:
 * messages queued during the send stay for the next, and a text removed meanwhile is not
 * taken for another.
 */
export async function send_queued(b: Messaging, project: Project, card_id: string): Promise<void> {
  const card = await b.card_in(project.id, card_id);
  if (!card || b.outbox.is_sending(card_id)) return;
  const queued = card.queued ?? [];
  if (queued.length === 0) return;
  b.outbox.begin(card_id, queued);
  try {
    await send_to_agent(b, project, card, queued.join("\n\n"), "you");
    await b.change_board(project.id, (board) => {
      const now = find_card(board, card_id);
      if (!now) return board;
      return patch_card(board, card_id, { queued: queue_or_none(without_sent(now.queued ?? [], b.outbox.taken_texts(card_id))) });
    });
  } finally {
    b.outbox.end(card_id);
  }
}

/** The composer's "Remove" on a queued text; a send in flight then no longer counts it as taken. */
export async function drop_queued(b: BoardAccess & WithOutbox, project: Project, card_id: string, index: number): Promise<void> {
  await b.change_board(project.id, (board) => {
    const card = find_card(board, card_id);
    const queue = card?.queued ?? [];
    if (index < 0 || index >= queue.length) return board;
    b.outbox.drop(card_id, index);
    return patch_card(board, card_id, { queued: queue_or_none(without_entry(queue, index)) });
  });
}

function queue_or_none(queue: string[]): string[] | undefined {
  return queue.length > 0 ? queue : undefined;
}

/** Hands one text to the card's agent: typed into its live session, or as the prompt of a resumed one. */
export async function send_to_agent(b: BoardAccess & WithChrome & WithLive, project: Project, card: Task, text: string, sender: Sender): Promise<void> {
  const resumed = sender === "app" ? {} : resumed_mark(card, sender);
  if (card.stopped || resumed.resumed) await b.patch_card_in(project.id, card.id, { stopped: undefined, ...resumed });
  if (b.live.record(project.id, card.id).session) {
    // Until a hook says the agent took it, a terminal that stays still holds a question in its way.
    b.live.set_live(project.id, card.id, { typed: true, quiet: undefined });
    await deliver_to_session(card.id, text);
    return;
  }
  try {
    const with_port = await ensure_card_port(b, project.id, card.id);
    const checked = await check_card_session_id(b, project.id, with_port);
    const key = checked.agent === "codex" ? "codexSessionId" : "claudeSessionId";
    await start_card_agent(b.root, {
      project: project.id,
      card: checked,
      fallback_agent: b.chrome.preferred_agent(),
      allow: project.assistantAllow ?? [],
      task_instructions: project.taskInstructions,
      resume: checked[key],
      prompt: text,
    });
  } catch (error) {
    if (card.asked) {
      await b.patch_card_in(project.id, card.id, { asked: undefined, mergeBlocked: error_text(error) });
      b.live.set_live(project.id, card.id, { committing: undefined, rebasing: false });
    }
    throw error;
  }
  b.live.began_session(project.id, card.id);
}

/** Types the text into the card's live agent session. */
export async function deliver_to_session(card_id: string, text: string): Promise<void> {
  if (!(await has_window(card_id, null))) {
    throw new Error("No live session for this task, so there is nothing to send the review to. Move it back to Development to start one.");
  }
  await send_text(card_id, text);
}

/** Interrupts the agent; it is then idle and takes the queue. */
export async function interrupt_agent(b: Messaging, project: Project, card_id: string): Promise<void> {
  b.chrome.clear_card_errors(card_id);
  try {
    await interrupt(card_id);
    b.live.set_live(project.id, card_id, { sub: "idle", since: Date.now() });
    await send_queued(b, project, card_id);
  } catch (error) {
    b.chrome.report_error(`Could not interrupt the agent: ${failure_text(error)}`, card_id);
  }
}

/** A resumed session reported its start: 3 s later the agent counts as idle and takes the queue. */
export function settle_after_resume(b: Messaging & WithSettleTimers, project: Project, card_id: string, at_seconds: number): void {
  b.settle_timers.start(card_id, () => settle_resumed(b, project, card_id, at_seconds), RESUME_SETTLE_MS);
}

/** The resumed agent is at its prompt: it counts as idle and takes the queue. */
export function settle_resumed(b: Messaging & WithSettleTimers, project: Project, card_id: string, at_seconds: number): void {
  b.settle_timers.cancel(card_id);
  b.live.set_live(project.id, card_id, { sub: "idle", since: at_seconds * 1000 });
  void send_queued_reporting(b, project, card_id);
}
