/** Changes to a board's cards, built from the board they change. */

import type { Actor, Board, Task } from "../../store/board-types";
import { is_late_column } from "./columns";

/** Fields to lay over a card: a key given as undefined is removed from it. */
export type CardPatch = { [K in keyof Task]?: Task[K] | undefined };

export function now_iso(): string {
  return new Date().toISOString();
}

/** Who changed the card last, and when. */
export function actor_stamp(actor: Actor, at: string = now_iso()): CardPatch {
  return { lastActor: actor, lastActedAt: at };
}

/** The card with the fields laid over it. */
export function patched(card: Task, fields: CardPatch): Task {
  const next: Record<string, unknown> = { ...card };
  for (const [key, value] of Object.entries(fields)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as Task;
}

/** The board with one card's fields replaced; an unknown id leaves the board as it was. */
export function patch_card(board: Board, card_id: string, fields: CardPatch): Board {
  const index = board.tasks.findIndex((card) => card.id === card_id);
  if (index < 0) return board;
  const tasks = [...board.tasks];
  tasks[index] = patched(tasks[index], fields);
  return { ...board, tasks };
}

export function find_card(board: Board, card_id: string): Task | undefined {
  return board.tasks.find((card) => card.id === card_id);
}

/** `resumed` true when a person (or the assistant) starts an agent on a card in a late column. */
export function resumed_mark(card: Task, actor: Actor | undefined): CardPatch {
  return actor !== undefined && actor !== "agent" && is_late_column(card.column) ? { resumed: true } : {};
}

/** The key under which a card keeps the session its own agent would resume. */
export function session_key(card: Task): "codexSessionId" | "claudeSessionId" {
  return card.agent === "codex" ? "codexSessionId" : "claudeSessionId";
}
