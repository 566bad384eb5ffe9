import type { Task } from "../../../store/board-types";
import { send_back_to_card } from "../asks/send-back";
import { unarchive_card } from "../cleanup/archive";
import { delete_card, reset_card } from "../cleanup/clean-card";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BoardState, Selection } from "../core/board-state";
import type { StartQueue } from "../core/queues";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { stop_card } from "../moves/done";
import type { CardMenuKind } from "./card-menu";

/** Carries out an item of the card menu. */
export async function card_menu_action(
  b: BoardAccess & BoardState & Selection & WithChrome & WithLive & WithSettleTimers & StartQueue,
  card: Task,
  kind: CardMenuKind,
): Promise<void> {
  const project = b.open_session()?.project;
  if (!project) return;
  switch (kind) {
    case "delete":
      return delete_card(b, card);
    case "reset":
      return reset_card(b, card, "you");
    case "stop":
      return stop_card(b, project, card);
    case "unarchive":
      return unarchive_card(b, card.id);
    case "send-back":
      return send_back_to_card(b, card);
  }
}
