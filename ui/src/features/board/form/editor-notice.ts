/** The notice over the editor of a card that merges somewhere other than where it forked from. */

import type { Task } from "../../../store/board-types";
import { has_run } from "../waits";

export interface MergeNotice {
  /** "This card merges into <target>. It forked from <base>. The diff starts there." */
  first: string;
  /** "<ticket> put it there. ", when the card has a ticket. */
  ticket: string;
}

function branches_text(pairs: readonly { repo: string; branch: string }[]): string {
  const distinct = new Set(pairs.map((pair) => pair.branch));
  if (distinct.size === 1) return pairs[0].branch;
  return pairs.map((pair) => `${pair.branch} in ${pair.repo}`).join(", ");
}

/** The notice of a card that has run and merges into a branch other than its base somewhere; else none. */
export function merge_notice(card: Task): MergeNotice | undefined {
  if (!has_run(card)) return undefined;
  const moved = card.repos.filter((repo) => {
    const target = card.targetByRepo?.[repo];
    return target !== undefined && target !== card.baseByRepo[repo];
  });
  if (moved.length === 0) return undefined;
  const targets = branches_text(moved.map((repo) => ({ repo, branch: card.targetByRepo![repo] })));
  const bases = branches_text(moved.map((repo) => ({ repo, branch: card.baseByRepo[repo] ?? "" })));
  return {
    first: `This card merges into ${targets}. It forked from ${bases}. The diff starts there.`,
    ticket: card.ticket ? `${card.ticket} put it there. ` : "",
  };
}
