import type { Task } from "../../../src/store/board-types";

/** A card in Backlog on the repository "api" based on main, with the given fields laid over it. */
export function card(id: string, fields: Partial<Task> = {}): Task {
  return {
    id,
    title: `card ${id}`,
    body: "",
    column: "backlog",
    createdAt: "2026-01-01T00:00:00.000Z",
    repos: ["api"],
    baseByRepo: { api: "main" },
    ...fields,
  };
}

export const ids = (cards: readonly Task[]) => cards.map((one) => one.id);
