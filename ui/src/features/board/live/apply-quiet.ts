/** What the session host's word that a card's terminal fell quiet, or printed again, does to the card's live state. */

import type { AgentQuiet } from "../../../backend/events";
import type { WithSettleTimers } from "../core/settle-timers";
import { settle_resumed, type Messaging } from "../messages/message-queue";

/**
 * A quiet or a new output of a card's session, for a card whose session the board knows. A
 * resumed agent that reports no start (Codex runs its first hook with its first turn) and stands
 * still is at its prompt: it settles idle as one that reported its start does.
 */
export function apply_agent_quiet(b: Messaging & WithSettleTimers, news: AgentQuiet): void {
  const { project, task } = news;
  if (!b.live.record(project, task).session) return;
  if (!news.quiet) {
    b.live.set_live(project, task, { quiet: undefined, question: undefined });
    return;
  }
  b.live.set_live(project, task, { quiet: true, question: news.question === "" ? undefined : news.question });
  const open = b.session_of(project);
  if (open && b.live.resume_pending.delete(task)) settle_resumed(b, open.project, task, Date.now() / 1000);
}
