/** What one hook line of a card's log does to the card's live state (and sometimes to the card). */

import { failure_text } from "../../../bridge/transport";
import { settle_ask, type AskSettling } from "../asks/settle";
import type { JsonObject } from "../../../store/json";
import { hook_blocked_by, hook_sub_state, is_edit_hook, is_live_session_hook } from "../../../store/events/hooks";
import { find_card } from "../board-edits";
import { board_columns } from "../columns";
import type { ProjectSession } from "../core/project-session";
import type { LogReading } from "../core/stores";
import { set_session_id } from "../card-primitives";
import { send_queued_reporting, settle_after_resume, type Messaging } from "../messages/message-queue";
import { move_card_steps } from "../moves/move-card";
import { confirm_session_end, type SessionPolling } from "../polling/session-poll";

/** What applying a card's hook lines uses of the board. */
export type HookApplying = AskSettling & Messaging & SessionPolling & LogReading;

/** Tools whose use means the agent changed files. */
function edited_after_review(session: ProjectSession, column: string): boolean {
  if (column === "done") return false;
  const columns = board_columns(session.project.columns ?? [], session.board.tasks);
  const review = columns.indexOf("review");
  return review >= 0 && columns.indexOf(column) >= review;
}

/**
 * The agent of a start coming up. Every start gives the agent a prompt to work on, or (resumed
 * without one) settles it idle a moment later, so its coming up does not make it idle: it is
 * starting until its turn's own hooks say what it does.
 */
function comes_up(hook: JsonObject): boolean {
  return hook.hook_event_name === "SessionStart" && (hook.source === "startup" || hook.source === "resume");
}

/**
 * Applies the hook line; answers false when the reading of the log must stop before it (the
 * move back to Development after an edit failed, and is tried again with the line later).
 */
export async function apply_hook_line(b: HookApplying, session: ProjectSession, card_id: string, at: number, hook: JsonObject): Promise<boolean> {
  const project = session.project;
  const sub = comes_up(hook) ? null : hook_sub_state(hook);
  const blocked = hook_blocked_by(hook);
  const record = b.live.record(project.id, card_id);
  if (record.typed) b.live.set_live(project.id, card_id, { typed: undefined });

  let settling = false;
  if (hook.hook_event_name === "SessionStart" && hook.source === "resume" && b.live.resume_pending.has(card_id)) {
    b.live.resume_pending.delete(card_id);
    settle_after_resume(b, project, card_id, at);
    settling = true;
  } else {
    b.settle_timers.cancel(card_id);
  }

  if (sub !== null && sub !== "gone" && !settling && (sub !== record.sub || blocked.blockedBy !== record.blockedBy)) {
    b.live.set_live(project.id, card_id, { sub, since: at * 1000, blockedBy: blocked.blockedBy, blockedDetail: blocked.blockedDetail });
  }
  const card = find_card(session.board, card_id);
  if (card && (sub === "waiting" || sub === "blocked") && record.sub !== sub) {
    b.chrome.notify_need(sub, at, project, card, blocked.blockedBy);
  }
  if (sub === "gone") {
    confirm_session_end(b, project.id, card_id).catch((error) =>
      b.chrome.report_error(`Could not confirm the session had ended: ${failure_text(error)}`, card_id),
    );
  }
  if (is_live_session_hook(hook)) await set_session_id(b, project.id, card_id, hook.session_id as string);
  if (typeof hook.transcript_path === "string" && hook.transcript_path !== record.transcript) {
    b.live.set_live(project.id, card_id, { transcript: hook.transcript_path });
  }

  const now = find_card(session.board, card_id);
  if (!now) return true;
  if (is_edit_hook(hook) && !now.asked && edited_after_review(session, now.column)) {
    const moved = await b.events.run(
      () => move_card_steps(b, session, card_id, "development", "agent", undefined),
      (error) => b.chrome.report_error(`Could not move back to Development after the agent's edit: ${error}`, card_id),
    );
    if (!moved) return false;
  }
  if (hook.hook_event_name === "Stop" && now.asked) {
    b.live.set_live(project.id, card_id, now.asked === "rebase" ? { rebasing: false } : { committing: undefined });
    await settle_ask(b, project, now);
  } else if (sub === "idle" && !now.asked && !settling) {
    void send_queued_reporting(b, project, card_id);
  }
  return true;
}
