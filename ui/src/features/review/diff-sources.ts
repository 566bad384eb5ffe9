/** Where a card's files are read in one repo, and which scopes its diff is offered over. */

import type { Task } from "../../store/board-types";
import type { Repo } from "../../store/projects";
import { merge_target } from "../board";

/** A started card's worktree (files read from disk), or the commit its landing produced (read with git). */
export type DiffSource = { kind: "worktree"; root: string } | { kind: "commit"; root: string; rev: string };

/** Everything since the card forked, since the repo's default branch, or the last commit only. */
export type DiffScope = "fork" | "trunk" | "commit";

/** The file tree starts over whenever this changes. */
export function source_key(source: DiffSource): string {
  return source.kind === "worktree" ? source.root : `${source.root}@${source.rev}`;
}

function own<T>(map: Record<string, T> | undefined, key: string): T | undefined {
  return map !== undefined && Object.hasOwn(map, key) ? map[key] : undefined;
}

export function landed_record(card: Task, repo: string) {
  return own(card.landedByRepo, repo);
}

/** The source of a card's files in a repo; `worktree` is the card's worktree path of that repo. */
export function diff_source(card: Task, repo: Repo, worktree: string): DiffSource | undefined {
  if (card.started) return { kind: "worktree", root: worktree };
  const landed = landed_record(card, repo.name);
  return landed ? { kind: "commit", root: repo.path, rev: landed.after } : undefined;
}

export function diff_scopes(card: Task, repo: Repo): DiffScope[] {
  const measured_from = card.started ? own(card.baseByRepo, repo.name) : merge_target(card, repo.name);
  const scopes: DiffScope[] = ["fork"];
  if (measured_from !== repo.defaultBranch) scopes.push("trunk");
  if (card.started) scopes.push("commit");
  return scopes;
}
