/** What the review asks of the board: card writes, the agent's queue and sender, and the move after a round. */

import type { ReviewComment, Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import { move_card, queue_message, send_to_agent, type CardMoving, type Messaging } from "../board";

export interface ReviewBoard {
  /** Writes the fields that `change` makes of the card as it stands in the latest board. */
  change_card(card_id: string, change: (card: Task) => Partial<Task>): Promise<void>;
  /** Queues a text for the card's agent; it goes when the agent can take it. */
  queue_message(card_id: string, text: string): Promise<void>;
  /** Hands a text to the card's agent now: its live session, else a resumed one. */
  send_to_agent(card: Task, text: string): Promise<void>;
  move_to_development(card_id: string): Promise<void>;
}

export function board_review(b: CardMoving & Messaging, project: Project): ReviewBoard {
  return {
    change_card: async (card_id, change) => {
      await b.change_board(project.id, (board) => ({
        ...board,
        tasks: board.tasks.map((card) => (card.id === card_id ? { ...card, ...change(card) } : card)),
      }));
    },
    queue_message: (card_id, text) => queue_message(b, project, card_id, text),
    send_to_agent: (card, text) => send_to_agent(b, project, card, text, "you"),
    move_to_development: (card_id) => move_card(b, card_id, "development"),
  };
}

/** The draft with its count, as every comment write stores it. */
export function with_draft(draft: ReviewComment[]): Partial<Task> {
  return { draft, comments: draft.length };
}
