/** What the board's own features put into the card pane: the card menu and the head's rebase and take-over. */

import { failure_text } from "../../bridge/transport";
import { useController } from "../../ui/controller";
import { branch_and_check_out, card_menu_action, card_menu_items, CardMenu, rebase_card, type BoardController } from "../board";
import type { CardPaneOperations, MenuPart } from "../card";

export function board_pane_operations(board: BoardController): CardPaneOperations {
  return {
    rebase_card: (_project, card) => rebase_card(board, card),
    branch_and_check_out: (_project, card) => branch_and_check_out(board, card),
  };
}

/** The menu "This card" of the pane's head; an item's failure shows on the card. */
export function CardMenuPart({ board, part }: { board: BoardController; part: MenuPart }) {
  const snapshot = useController(board);
  const live_all = useController(board.live);
  const live = live_all.records[part.project.id]?.[part.card.id] ?? {};
  return (
    <CardMenu
      items={card_menu_items(part.card, live, snapshot.taken_over)}
      act={(kind) => {
        part.close();
        card_menu_action(board, part.card, kind).catch((error) => board.chrome.report_error(failure_text(error), part.card.id));
      }}
    />
  );
}
