/**
 * The lines a prompt turn wrote to its card's log ("comment", "window", "fields"), handled
 * before the run ends, so that a window asked for at the end of the turn is in its records.
 */

import { count_log_lines } from "../../store/events/logs";
import { catch_up_card_log, find_card, type ProjectSession } from "../board";
import type { ActionRuns, TurnWindow } from "./action-runs";
import { TURN_LOG_POLL_MS, TURN_LOG_WAIT_MS } from "./limits";

/** Waits until the live card's follower has read as far as the log goes now. */
async function followed_to_end(runs: ActionRuns, session: ProjectSession, card_id: string): Promise<void> {
  const count = (await count_log_lines(runs.b.root, { project: session.id, log: card_id })) ?? 0;
  const deadline = Date.now() + TURN_LOG_WAIT_MS;
  while (!session.disposed && Date.now() < deadline) {
    if ((find_card(session.board, card_id)?.consumedEvents ?? 0) >= count) return;
    await new Promise((resolve) => setTimeout(resolve, TURN_LOG_POLL_MS));
  }
}

/** Reads the card's log to its end through the event chain; answers the window the turn asked for, if any. */
export async function collect_turn_lines(runs: ActionRuns, session: ProjectSession, card_id: string): Promise<TurnWindow | undefined> {
  const b = runs.b;
  // The turn's process has ended, so the lines it wrote are granted as the turn's while they are read.
  b.turn_grants.grant(card_id);
  try {
    if (b.live.record(session.id, card_id).session) await followed_to_end(runs, session, card_id);
    else await catch_up_card_log(b, session, card_id);
    await b.log_handlers_idle();
    await b.events.idle();
  } finally {
    b.turn_grants.revoke(card_id);
    runs.turn_contexts.delete(card_id);
  }
  const window = runs.pending_windows.get(card_id);
  runs.pending_windows.delete(card_id);
  return window;
}
