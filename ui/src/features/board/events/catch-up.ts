/** Applying, once, the program events that reached a card's log while nobody read it live. */

import { list_logs, read_new_events, type LogSizes } from "../../../store/events/logs";
import { last_session_id } from "../../../store/events/hooks";
import { unusable_time } from "../../../store/events/lines";
import { is_object } from "../../../store/json";
import { find_card } from "../board-edits";
import { set_session_id } from "../card-primitives";
import type { ProjectSession } from "../core/project-session";
import { settle_pending_ask, type AskSettling } from "../asks/settle";
import { handle_card_event, type CardEventHandling } from "./card-events";
import { skipped_line_text } from "./refused-line";

/**
 * Program events after the card's count, in order, up to the first that fails; hook lines only
 * give the session id. `listed`, a listing of the project's logs, spares asking after the card's.
 */
export async function catch_up_card_log(b: CardEventHandling, session: ProjectSession, card_id: string, listed?: LogSizes): Promise<void> {
  const card = find_card(session.board, card_id);
  if (!card) return;
  const news = await read_new_events(b.root, { project: session.id, card: card_id }, card.consumedEvents ?? 0, listed);
  if (!news) return;
  let stop: number | undefined;
  const read = [];
  for (const line of news.lines) {
    const bad_time = unusable_time(line);
    if (bad_time) {
      b.chrome.report_error(skipped_line_text("this card's log", bad_time), card_id);
      continue;
    }
    if (is_object(line.varnok) && !(await handle_card_event(b, session, card_id, typeof line.at === "number" ? line.at : 0, line.varnok))) {
      stop = line.n;
      break;
    }
    read.push(line);
  }
  const session_id = last_session_id(read);
  if (session_id !== undefined) await set_session_id(b, session.id, card_id, session_id);
  const now = find_card(session.board, card_id) ?? card;
  const last = news.lines[news.lines.length - 1];
  const last_at = typeof last?.at === "number" && !unusable_time(last) ? new Date(last.at * 1000).toISOString() : undefined;
  const later = last_at !== undefined && (now.lastActedAt === undefined || last_at > now.lastActedAt);
  await b.patch_card_in(session.id, card_id, {
    consumedEvents: stop ?? news.total,
    ...(later ? { lastActor: "agent" as const, lastActedAt: last_at } : {}),
  });
}

/** Every card's log caught up, in board order; then the asks that were under way are settled. */
export async function catch_up_board(b: CardEventHandling & AskSettling, session: ProjectSession): Promise<void> {
  const listed = await list_logs(b.root, session.id);
  for (const card of session.board.tasks) await catch_up_card_log(b, session, card.id, listed);
  for (const card of session.board.tasks) {
    if (card.asked) await settle_pending_ask(b, session.project, card.id);
  }
}
