/**
 * Where a run works: the directories of its repos, its merge places and sources, its
 * environment, the log its windows report to and how they are named. Built once per run.
 */

import { exists } from "../../bridge/fs";
import { git_raw, git_text } from "../../store/git";
import type { Task } from "../../store/board-types";
import { card_env, project_env } from "../../store/env";
import { action_worktree_dir, card_worktree_dir, PROJECT_LOG, project_action_worktree_dir, project_repo_worktree_dir } from "../../store/paths";
import { slug } from "../../store/names";
import type { Action, Project, Repo } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { checked_branch, merge_target, remove_worktree } from "../board";
import { card_merge_branch, card_run_branch, merge_source, type MergeSource } from "./branch-facts";
import { run_env } from "./run-env";

/** A card's worktrees of a run that borrows them: checked out for a turn, given back after it. */
export interface Borrow {
  take(repo: Repo, dir: string): Promise<void>;
  /** Answers why the worktree was kept, or undefined when it went. */
  give(repo: Repo): Promise<string | undefined>;
}

export interface RunContext {
  project: string;
  dir(repo: string): Promise<string>;
  mergeDir(repo: string): Promise<string>;
  merge_source(repo: Repo): Promise<MergeSource>;
  /** The branch named by the action (the project row's `from`), checked before a merge starts. */
  named_source?: string;
  env: Record<string, string>;
  /** The event log its windows' ends are written to: the card id, or "_project". */
  log: string;
  windowName(name: string): string;
  borrow?: Borrow;
}

function window_namer(owner: string): (name: string) => string {
  return (name) => `${slug(name) || "action"}-${owner}`;
}

export async function card_run_context(root: StateRoot, project: Project, card: Task, action: Action): Promise<RunContext> {
  const at = (repo: string) => ({ project: project.id, card: card.id, repo });
  return {
    project: project.id,
    dir: (repo) => card_worktree_dir(root, at(repo)),
    mergeDir: (repo) => action_worktree_dir(root, { project: project.id, action: action.name, repo }),
    merge_source: (repo) => card_merge_branch(repo, card),
    env: await run_env(project, await card_env(root, project.id, card)),
    log: card.id,
    windowName: window_namer(card.id),
    borrow: borrowing(root, project, card),
  };
}

/** The project's own worktrees, merging the action's `from`. */
function project_places(root: StateRoot, project: Project, action: Action) {
  const from = typeof action.from === "string" ? action.from.trim() : "";
  return {
    project: project.id,
    dir: (repo: string) => project_repo_worktree_dir(root, { project: project.id, repo }),
    mergeDir: (repo: string) => project_action_worktree_dir(root, { project: project.id, action: action.name, repo }),
    merge_source: (repo: Repo) => merge_source(repo, from, false),
    named_source: from,
  };
}

/** A card's prompt that runs in the project's own worktree. */
export async function card_project_context(root: StateRoot, project: Project, card: Task, action: Action): Promise<RunContext> {
  return {
    ...project_places(root, project, action),
    env: await run_env(project, await card_env(root, project.id, card)),
    log: card.id,
    windowName: window_namer(card.id),
  };
}

export async function project_run_context(root: StateRoot, project: Project, port: number, action: Action): Promise<RunContext> {
  return {
    ...project_places(root, project, action),
    env: await run_env(project, await project_env(root, project, port)),
    log: PROJECT_LOG,
    windowName: window_namer(project.id),
  };
}

function borrowing(root: StateRoot, project: Project, card: Task): Borrow {
  return {
    take: (repo, dir) => take_run_branch(repo, card, dir),
    give: async (repo) => {
      try {
        await remove_worktree(root, project.id, repo, card, false);
        return undefined;
      } catch (error) {
        return error instanceof Error ? error.message : String(error);
      }
    },
  };
}

/** Checks the card's run branch out at the directory: a landed one detached, the card's own on its branch. */
async function take_run_branch(repo: Repo, card: Task, dir: string): Promise<void> {
  let run = await card_run_branch(repo, card);
  if (!run) {
    await git_raw(repo.path, ["fetch", "origin"]).catch(() => undefined);
    run = await card_run_branch(repo, card);
  }
  if (!run) {
    const target = merge_target(card, repo.name) ?? "a branch it landed on";
    throw new Error(`Neither ${card.branch ?? "its branch"} nor ${target} is in the repo or its origin.`);
  }
  const branch = checked_branch(run.branch);
  const remote = `origin/${branch}`;
  if (run.landed) {
    await git_text(repo.path, ["worktree", "add", "--detach", dir, "--end-of-options", run.where === "local" ? branch : remote]);
  } else if (run.where === "local") {
    await git_text(repo.path, ["worktree", "add", dir, "--end-of-options", branch]);
  } else {
    await git_text(repo.path, ["worktree", "add", "-b", branch, dir, "--end-of-options", remote]);
  }
}

/** Whether the card's worktree of the repo is on disk. */
export async function has_dir(context: RunContext, repo: string): Promise<boolean> {
  return exists(await context.dir(repo));
}
