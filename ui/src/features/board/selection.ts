/** The card the person has open, saved as the board's `selected` so the agents can ask for it. */

import { find_card } from "./board-edits";
import type { BoardAccess } from "./core/board-access";
import type { BoardState, Selection } from "./core/board-state";

/**
 * Selects the card as a click on it does; a card the agent put in Review counts as seen from now.
 * The board file learns of the selection once the clicks pause (see `SelectionSave`); a card
 * seen for the first time is written at once, since its tile changes.
 */
export async function select_card(b: BoardAccess & BoardState & Selection, card_id: string): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  const card = find_card(session.board, card_id);
  if (!card) return;
  b.set_selection_state(card_id, b.snapshot().rest.filter((id) => id !== card_id));
  const seen = card.column === "review" && card.reviewSeen !== true;
  const write_selected = () =>
    b.change_board(session.id, (board) => ({
      ...board,
      selected: card_id,
      tasks: seen ? board.tasks.map((known) => (known.id === card_id ? { ...known, reviewSeen: true } : known)) : board.tasks,
    }));
  b.selection_save.cancel();
  if (seen) return void (await write_selected());
  // A failed write leaves the file's earlier selection; the next click writes again.
  b.selection_save.after_pause(() => void write_selected().catch(() => undefined));
}

/** Clears the rest of a multi-selection, then selects the card. */
export async function select_only(b: BoardAccess & BoardState & Selection, card_id: string): Promise<void> {
  b.set_selection_state(b.snapshot().selected, []);
  await select_card(b, card_id);
}

/** A multi-selection: the primary card and the rest; no primary clears the selection. */
export async function set_selection(b: BoardAccess & BoardState & Selection, primary: string | undefined, rest: readonly string[]): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  if (primary === undefined) {
    b.set_selection_state(undefined, rest);
    b.selection_save.cancel();
    await b.change_board(session.id, ({ selected: _selected, ...board }) => board);
    return;
  }
  if (primary === b.snapshot().selected) {
    b.set_selection_state(primary, rest);
    return;
  }
  b.set_selection_state(primary, rest);
  await select_card(b, primary);
}
