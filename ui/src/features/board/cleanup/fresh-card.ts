import type { Task } from "../../../store/board-types";
import { actor_stamp } from "../board-edits";
import type { Actor } from "../../../store/board-types";

/** Fields a card keeps when it is reset: what its filing gave it. */
const FILED_KEYS = ["agent", "model", "ticket", "mergeOrder", "startsAfter", "targetByRepo"] as const;

/** The card as it was filed, back in Backlog; nothing that ran is left on it. */
export function fresh_backlog_task(card: Task, actor: Actor, at: string): Task {
  const fresh: Task = {
    id: card.id,
    title: card.title,
    body: card.body,
    column: "backlog",
    createdAt: card.createdAt,
    repos: card.repos,
    baseByRepo: card.baseByRepo,
  };
  for (const key of FILED_KEYS) if (card[key] !== undefined) (fresh as Record<string, unknown>)[key] = card[key];
  return { ...fresh, columnSince: at, ...(actor_stamp(actor, at) as Pick<Task, "lastActor" | "lastActedAt">) };
}
