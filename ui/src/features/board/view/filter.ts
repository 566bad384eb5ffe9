/** The repo filter and the search of the open project, and the memory of both per project. */

import type { Board, Task } from "../../../store/board-types";
import type { Repo } from "../../../store/projects";
import { card_matches } from "../placement";

export interface BoardFilter {
  /** Names of the repos whose cards are hidden. */
  hidden: readonly string[];
  query: string;
}

export const NO_FILTER: BoardFilter = Object.freeze({ hidden: [], query: "" });

/** Filters each project had when it was left, by project id; kept in memory for this run only. */
export type FilterMemory = ReadonlyMap<string, BoardFilter>;

/**
 * At a project switch: the current filter is remembered under the project being left, and the
 * arriving project's own filter comes back (or none).
 */
export function swap_filters(
  memory: FilterMemory,
  leaving: string | undefined,
  arriving: string,
  current: BoardFilter,
): { memory: FilterMemory; filter: BoardFilter } {
  const next = new Map(memory);
  if (leaving !== undefined) next.set(leaving, current);
  return { memory: next, filter: next.get(arriving) ?? NO_FILTER };
}

export function is_searching(query: string): boolean {
  return query.trim() !== "";
}

/** A card is drawn while one of its repos is shown and it matches the search. */
export function card_drawn(card: Task, filter: BoardFilter): boolean {
  const shown = card.repos.length === 0 || card.repos.some((repo) => !filter.hidden.includes(repo));
  return shown && card_matches(card, filter.query);
}

/** The board holding only the cards the filter draws; the board itself when nothing is filtered. */
export function filtered_board(board: Board, filter: BoardFilter): Board {
  if (filter.hidden.length === 0 && !is_searching(filter.query)) return board;
  return { ...board, tasks: board.tasks.filter((card) => card_drawn(card, filter)) };
}

/** Hides a shown repo, or shows a hidden one. */
export function toggle_hidden(hidden: readonly string[], repo: string): string[] {
  return hidden.includes(repo) ? hidden.filter((name) => name !== repo) : [...hidden, repo];
}

/** How many of the board's cards (archived ones too) cover each repo, whatever the filter. */
export function repo_counts(board: Board, repos: readonly Repo[]): Record<string, number> {
  const counts: Record<string, number> = Object.fromEntries(repos.map((repo) => [repo.name, 0]));
  for (const card of board.tasks) {
    for (const repo of new Set(card.repos)) if (Object.hasOwn(counts, repo)) counts[repo] += 1;
  }
  return counts;
}
