/**
 * Where a card's branches still are once its worktrees are gone: the branch a merge action
 * would merge, and the branch a prompt turn would check out. A git command that fails, and a
 * name git would not take, count as "not there".
 */

import type { Task } from "../../store/board-types";
import type { Repo } from "../../store/projects";
import { commits_between, local_branch_exists, merge_target, origin_branch_exists } from "../board";

export type BranchWhere = "local" | "origin";

export async function branch_location(repo: Repo, branch: string): Promise<BranchWhere | undefined> {
  const there = (ask: Promise<boolean>) => ask.catch(() => false);
  if (await there(local_branch_exists(repo.path, branch))) return "local";
  if (await there(origin_branch_exists(repo.path, branch))) return "origin";
  return undefined;
}

/** The branch a merge merges, and the revision git merges for it (a local name, or "origin/" and the name). */
export interface MergeSource {
  branch: string;
  ref: string | undefined;
  landed: boolean;
  where?: BranchWhere;
}

function non_default_target(repo: Repo, card: Task): string | undefined {
  const target = merge_target(card, repo.name);
  return target && target !== repo.defaultBranch ? target : undefined;
}

/** The card counts as landed when its branch went into a non-default target and has nothing beyond it. */
async function landed_on(repo: Repo, card: Task): Promise<string | undefined> {
  const target = non_default_target(repo, card);
  if (!target || card.mergeStateByRepo?.[repo.name] !== "merged") return undefined;
  if (!card.branch) return target;
  const beyond = await commits_between(repo.path, target, card.branch);
  return beyond === undefined || beyond === 0 ? target : undefined;
}

/** The source of a merge given a branch name: its ref by where it is. */
export async function merge_source(repo: Repo, branch: string, landed: boolean): Promise<MergeSource> {
  if (branch === "") return { branch, ref: undefined, landed };
  const where = await branch_location(repo, branch);
  const ref = where === "local" ? branch : where === "origin" ? `origin/${branch}` : undefined;
  return { branch, ref, landed, ...(where ? { where } : {}) };
}

export async function card_merge_branch(repo: Repo, card: Task): Promise<MergeSource> {
  const landed = await landed_on(repo, card);
  if (landed !== undefined) return merge_source(repo, landed, true);
  return merge_source(repo, card.branch ?? "", false);
}

export interface RunBranch {
  branch: string;
  where: BranchWhere;
  landed: boolean;
}

/** The card's branch where it still is, else the non-default branch it landed on. */
export async function card_run_branch(repo: Repo, card: Task): Promise<RunBranch | undefined> {
  if (card.branch) {
    const where = await branch_location(repo, card.branch);
    if (where) return { branch: card.branch, where, landed: false };
  }
  const target = non_default_target(repo, card);
  if (!target) return undefined;
  const where = await branch_location(repo, target);
  return where ? { branch: target, where, landed: true } : undefined;
}
