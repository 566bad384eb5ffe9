/** Board primitives that keep a card's session id and port. */

import { check_session_id } from "../../store/events/hooks";
import type { Task } from "../../store/board-types";
import { find_card, patch_card, session_key } from "./board-edits";
import { next_free_port } from "./ports";
import type { BoardAccess } from "./core/board-access";

/** Stores the session id the card's own agent would resume, when it differs (no actor stamp). */
export async function set_session_id(b: BoardAccess, project: string, card_id: string, session_id: string): Promise<void> {
  const card = await b.card_in(project, card_id);
  if (!card || card[session_key(card)] === session_id) return;
  await b.patch_card_in(project, card_id, { [session_key(card)]: session_id });
}

/**
 * The card with the session id its log still backs: a stored id whose only hook lines are
 * session ends gives way to the log's last live id, or to none.
 */
export async function check_card_session_id(b: BoardAccess, project: string, card: Task): Promise<Task> {
  const key = session_key(card);
  const stored = card[key];
  if (typeof stored !== "string" || stored === "") return card;
  const checked = await check_session_id(b.root, { project, card: card.id }, stored);
  if (checked === stored) return card;
  const board = await b.patch_card_in(project, card.id, { [key]: checked });
  return find_card(board, card.id) ?? card;
}

/** The card with its port: a card without one takes the lowest port its board leaves free. */
export async function ensure_card_port(b: BoardAccess, project: string, card_id: string): Promise<Task> {
  const board = await b.change_board(project, (board) => {
    const card = find_card(board, card_id);
    if (!card || card.port !== undefined) return board;
    return patch_card(board, card_id, { port: next_free_port(board) });
  });
  const found = find_card(board, card_id);
  if (!found) throw new Error("The card is no longer on its board.");
  return found;
}
