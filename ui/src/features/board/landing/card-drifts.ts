/**
 * The base drift of every Approved card in every repo, as one staleness refresh works it out:
 * a pair of commits already worked out comes from the cache; several new pairs in a repo are
 * walked together; a lone pair, and any pair the walk could not answer, is asked by itself.
 */

import type { Task } from "../../../store/board-types";
import type { Project, Repo } from "../../../store/projects";
import { for_each_at_most } from "../../../ui/bounded-pool";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import { CARDS_CHECKED_AT_ONCE } from "../limits";
import { own_entry } from "../waits";
import { base_drift, drift_between, drift_with_conflicts, type SettledDrift } from "./base-drift";
import type { BaseDrift, DriftCache } from "./drift-cache";
import { drifts_together, pair_key, type TipPair } from "./drifts-together";

/** Card id → repo name → the card's drift there; undefined where there is none (no base, or git could not count). */
export type CardDrifts = ReadonlyMap<string, ReadonlyMap<string, BaseDrift | undefined>>;

/**
 * `tips` maps a repo's name to its full ref names and the commits they point to now; a
 * branch or base missing there is asked of git by name, as `base_drift` does.
 */
export async function card_drifts(
  project: Project,
  cards: readonly Task[],
  tips: ReadonlyMap<string, ReadonlyMap<string, string>>,
  cache: DriftCache,
): Promise<CardDrifts> {
  const drifts = new Map(cards.map((card) => [card.id, new Map<string, BaseDrift | undefined>()]));
  await Promise.all(
    project.repos.map(async (repo) => {
      const found = await repo_drifts(repo, cards_in(project, repo, cards), tips.get(repo.name) ?? new Map(), cache);
      for (const [card, drift] of found) drifts.get(card)?.set(repo.name, drift);
    }),
  );
  return drifts;
}

function cards_in(project: Project, repo: Repo, cards: readonly Task[]): Task[] {
  return cards.filter((card) => repos_of(project, card).some((own) => own.name === repo.name));
}

/** Card id → its drift in the repo. */
async function repo_drifts(repo: Repo, cards: readonly Task[], tips: ReadonlyMap<string, string>, cache: DriftCache): Promise<Map<string, BaseDrift | undefined>> {
  const drifts = new Map<string, BaseDrift | undefined>();
  /** Pair key → the pair and the cards that share it. */
  const pairs = new Map<string, { pair: TipPair; cards: Task[] }>();
  const unknown: Task[] = [];
  for (const card of cards) {
    const base = own_entry(card.baseByRepo, repo.name);
    if (!card.branch || !base) {
      drifts.set(card.id, undefined);
      continue;
    }
    const branch_tip = tips.get(`refs/heads/${checked_branch(card.branch)}`);
    const base_tip = tips.get(`refs/heads/${checked_branch(base)}`);
    if (!branch_tip || !base_tip) {
      unknown.push(card);
      continue;
    }
    const known = cache.lookup(repo.path, branch_tip, base_tip);
    if (known) {
      drifts.set(card.id, known);
      continue;
    }
    const pair = { branch: branch_tip, base: base_tip };
    const sharing = pairs.get(pair_key(pair)) ?? { pair, cards: [] };
    sharing.cards.push(card);
    pairs.set(pair_key(pair), sharing);
  }
  const found = await new_drifts(repo.path, [...pairs.values()].map((sharing) => sharing.pair));
  for (const [key, settled] of found) {
    const { pair, cards: sharing_cards } = pairs.get(key)!;
    if (settled?.settled) cache.store(repo.path, pair.branch, pair.base, settled.drift);
    for (const card of sharing_cards) drifts.set(card.id, settled?.drift);
  }
  await for_each_at_most(unknown, CARDS_CHECKED_AT_ONCE, async (card) => {
    drifts.set(card.id, await base_drift(repo.path, card, repo.name));
  });
  return drifts;
}

/** Pair key → the drift of each pair not worked out before; undefined where git could not count. */
async function new_drifts(dir: string, pairs: readonly TipPair[]): Promise<Map<string, SettledDrift | undefined>> {
  const walked = pairs.length > 1 ? await drifts_together(dir, pairs) : new Map();
  const drifts = new Map<string, SettledDrift | undefined>();
  await for_each_at_most(pairs, CARDS_CHECKED_AT_ONCE, async (pair) => {
    const walk = walked.get(pair_key(pair));
    if (!walk) drifts.set(pair_key(pair), await drift_between(dir, pair.branch, pair.base));
    else if (walk.conflicts === undefined) drifts.set(pair_key(pair), await drift_with_conflicts(dir, pair.branch, pair.base, walk.behind));
    else drifts.set(pair_key(pair), { drift: { behind: walk.behind, conflicts: walk.conflicts }, settled: true });
  });
  return drifts;
}
