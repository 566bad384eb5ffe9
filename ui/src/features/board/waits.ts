/** Card predicates around starting and waiting: has a card run, and what does it wait for. */

import type { Task } from "../../store/board-types";

/** The map's own entry for the key (never one inherited from Object). */
export function own_entry<T>(map: Readonly<Record<string, T>> | undefined, key: string): T | undefined {
  return map !== undefined && Object.hasOwn(map, key) ? map[key] : undefined;
}

export function has_run(card: Task): boolean {
  return Boolean(card.started) || Boolean(card.ranAt);
}

/** The branch the card merges into in a repository: its target there, else its base. */
export function merge_target(card: Task, repo: string): string | undefined {
  return own_entry(card.targetByRepo, repo) ?? own_entry(card.baseByRepo, repo);
}

/**
 * A blocker is finished for a waiter when it is in Done, or when it landed on the waiter's base
 * in every repository they share. Sharing none, it keeps blocking until Done.
 */
export function is_finished_for(blocker: Task, waiter: Task): boolean {
  if (blocker.column === "done") return true;
  const shared = waiter.repos.filter((repo) => blocker.repos.includes(repo));
  if (shared.length === 0) return false;
  return shared.every(
    (repo) =>
      own_entry(blocker.mergeStateByRepo, repo) === "merged" &&
      merge_target(blocker, repo) === own_entry(waiter.baseByRepo, repo),
  );
}

/** The cards the card waits for that are still on the board and not finished for it, in its order. */
export function unfinished_waits(card: Task, cards: readonly Task[]): Task[] {
  // Looked up one by one: a card waits for a few others, and a board walks every card through here.
  return (card.startsAfter ?? [])
    .map((id) => cards.find((other) => other.id === id))
    .filter((blocker): blocker is Task => blocker !== undefined && !is_finished_for(blocker, card));
}

/** The card and every card that waits on it, directly or through others. */
export function dependents_of(card_id: string, cards: readonly Task[]): Set<string> {
  const found = new Set([card_id]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const card of cards) {
      if (!found.has(card.id) && (card.startsAfter ?? []).some((id) => found.has(id))) {
        found.add(card.id);
        grew = true;
      }
    }
  }
  return found;
}

/** The card and every card on the board it waits for, directly or through others. */
export function prerequisites_of(card_id: string, cards: readonly Task[]): Set<string> {
  const by_id = new Map(cards.map((card) => [card.id, card]));
  const found = new Set([card_id]);
  // A Set iterates over entries added while it is walked, so this reaches the whole closure.
  for (const id of found) {
    for (const waited of by_id.get(id)?.startsAfter ?? []) {
      if (by_id.has(waited)) found.add(waited);
    }
  }
  return found;
}

/** The base a waiting card takes in a repository: where the last waited card that covers it merges. */
export function base_from_waits(waited: readonly Task[], repo: string): string | undefined {
  for (let i = waited.length - 1; i >= 0; i--) {
    if (!waited[i].repos.includes(repo)) continue;
    const target = merge_target(waited[i], repo);
    if (target !== undefined) return target;
  }
  return undefined;
}
