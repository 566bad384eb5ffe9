/** Moving where a started card merges to: the new target branch is cut before the card points at it. */

import type { Task } from "../../../store/board-types";
import { git_text } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { local_branch_exists } from "../repo-git";
import { merge_target } from "../waits";
import { landing_revision } from "./reviewed-commits";

export interface Retarget {
  repo: string;
  /** The target the card merges into now. */
  from: string;
  to: string;
}

/** A new target for every repo, one per repo by name, or undefined for none. */
export type NewTargets = string | Readonly<Record<string, string>>;

function new_target_of(targets: NewTargets, repo: string): string | undefined {
  if (typeof targets === "string") return targets;
  return Object.hasOwn(targets, repo) ? targets[repo] : undefined;
}

/** The repos whose target moves: the card is started on a branch, the repo is not merged, and the target differs. */
export function retarget_list(card: Task, targets: NewTargets | undefined): Retarget[] {
  if (targets === undefined || !card.started || !card.branch) return [];
  const list: Retarget[] = [];
  for (const repo of card.repos) {
    const to = new_target_of(targets, repo);
    const from = merge_target(card, repo);
    if (!to || !from || from === to || card.mergeStateByRepo?.[repo] === "merged") continue;
    list.push({ repo, from, to });
  }
  return list;
}

/** Makes each new target exist, cut where what the card lands forked from its base when missing. */
export async function cut_target_branches(repos: readonly Repo[], card: Task, retargets: readonly Retarget[]): Promise<void> {
  for (const { repo: name, to } of retargets) {
    const repo = repos.find((known) => known.name === name);
    const base = card.baseByRepo[name];
    const landing = landing_revision(card, name);
    if (!repo || !base || !landing) continue;
    if (await local_branch_exists(repo.path, to)) continue;
    const fork = await git_text(repo.path, ["merge-base", "--end-of-options", landing, checked_branch(base)]);
    await git_text(repo.path, ["branch", "--end-of-options", to, fork]);
  }
}

/** The card's targets once the cuts are made. */
export function targets_after(card: Task, retargets: readonly Retarget[]): Record<string, string> {
  const targets = { ...(card.targetByRepo ?? {}) };
  for (const { repo, to } of retargets) targets[repo] = to;
  return targets;
}
