/**
 * Merge actions: a card's branch (or the branch it landed on), or the project row's `from`,
 * merged into the action's target repo by repo and pushed. The merge happens in the repo's own
 * checkout when that is on the target, else in the action's own detached merge worktree, so
 * the person's checkout is never switched. Runs of one action name wait for each other.
 */

import type { RunOutput } from "../../backend/processes";
import { exists } from "../../bridge/fs";
import { error_text } from "../../bridge/transport";
import type { Task } from "../../store/board-types";
import { git_raw, git_text, list_worktrees } from "../../store/git";
import { card_worktree_dir } from "../../store/paths";
import type { Action, Repo } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import {
  checked_branch,
  checkout_branch,
  commits_between,
  error_output,
  has_origin,
  local_branch_exists,
  merge_or_abort,
  origin_branch_exists,
  push_target,
  tracked_changes,
} from "../board";
import { is_merge_action } from "./action-model";
import type { ActionRuns } from "./action-runs";
import type { RunContext } from "./run-context";
import { timed_step, type RunLog } from "./run-log";

/** The repo's part of a merge run's record. */
export interface MergeAnswer {
  sha: string;
  error?: string;
}

/** Runs the body once the earlier merge runs of the same action name have settled. */
export async function serialize_merges<T>(runs: ActionRuns, action: Action, log: RunLog, body: () => Promise<T>): Promise<T> {
  if (!is_merge_action(action)) return body();
  const previous = runs.merge_tails.get(action.name);
  if (previous) log.say(`waiting for ${action.name} to take ${action.merge ?? ""}`);
  const run = (previous ?? Promise.resolve()).then(body, body);
  const tail = run.then(
    () => undefined,
    () => undefined,
  );
  runs.merge_tails.set(action.name, tail);
  void tail.then(() => {
    if (runs.merge_tails.get(action.name) === tail) runs.merge_tails.delete(action.name);
  });
  return run;
}

/** Commits what the card's worktree of the repo holds, so the merge takes it; answers the failure, if any. */
export async function commit_pending_work(root: StateRoot, project: string, repo: string, card: Task, log: RunLog): Promise<MergeAnswer | undefined> {
  const dir = await card_worktree_dir(root, { project, card: card.id, repo });
  if (!(await exists(dir))) return undefined;
  const status = (await git_raw(dir, ["status", "--porcelain"])).stdout.trim();
  if (status === "") return undefined;
  const count = status.split("\n").length;
  // A step the backend would not run (the worktree claims another branch, nothing was left to
  // commit) fails as git's would.
  const out = await timed_step(log.say, `commit ${count} ${count === 1 ? "file" : "files"}`, async () => {
    const added = await git_raw(dir, ["add", "-A"]);
    return added.code === 0 ? git_raw(dir, ["commit", "-m", `${card.title} (varnok ${card.id})`]) : added;
  }).catch((error: unknown): RunOutput => ({ code: null, stdout: "", stderr: error_text(error) }));
  if (out.code === 0) return undefined;
  const text = error_output(out);
  log.say(text);
  return { sha: "", error: `Committing this card's work in ${repo} failed, so nothing was merged:\n${text}` };
}

/** Where the merge happens: the repo's own checkout (not ours to detach) or the action's merge worktree. */
export interface MergePlace {
  dir: string;
  ours: boolean;
}

export async function prepare_merge_dir(repo: Repo, target: string, context: RunContext, say: (line: string) => void): Promise<MergePlace> {
  const origin = await has_origin(repo.path);
  if (origin) await timed_step(say, "fetch origin", () => git_raw(repo.path, ["fetch", "origin"]));
  if ((await checkout_branch(repo)) === target) {
    const changes = await tracked_changes(repo);
    if (changes !== "") {
      throw new Error(`${repo.name} is on ${target} with uncommitted changes to tracked files:\n${changes}\nCommit or stash them before merging.`);
    }
    say(`${target} is checked out in ${repo.path}`);
    return { dir: repo.path, ours: false };
  }
  if (!(await local_branch_exists(repo.path, target))) {
    const start = origin && (await origin_branch_exists(repo.path, target)) ? `origin/${target}` : repo.defaultBranch;
    await timed_step(say, `branch ${target} from ${start}`, () => git_text(repo.path, ["branch", "--end-of-options", target, start]));
  }
  const dir = await context.mergeDir(repo.name);
  let registered = (await list_worktrees(repo.path)).some((entry) => entry.path === dir);
  if (registered && !(await exists(dir))) {
    await timed_step(say, "prune a worktree somebody deleted", () => git_raw(repo.path, ["worktree", "remove", "--force", dir]));
    registered = false;
  }
  if (!registered) await timed_step(say, "worktree add", () => git_text(repo.path, ["worktree", "add", "--detach", dir, "--end-of-options", target]));
  return { dir, ours: true };
}

const head_of = (dir: string) => git_text(dir, ["rev-parse", "HEAD"]);

/** Merges the context's source into the action's target in one repo and pushes it. */
export async function run_merge_action(repo: Repo, action: Action, context: RunContext, log: RunLog): Promise<MergeAnswer> {
  let place: MergePlace;
  let target: string;
  try {
    target = checked_branch(action.merge ?? "");
    if (context.named_source) checked_branch(context.named_source);
    place = await prepare_merge_dir(repo, target, context, log.say);
  } catch (error) {
    return { sha: "", error: error_text(error) };
  }
  try {
    return await merge_in_place(repo, target, place, context, log);
  } catch (error) {
    return { sha: "", error: error_text(error) };
  } finally {
    if (place.ours) await git_raw(place.dir, ["checkout", "--detach"]).catch(() => undefined);
  }
}

async function merge_in_place(repo: Repo, target: string, place: MergePlace, context: RunContext, log: RunLog): Promise<MergeAnswer> {
  const { dir } = place;
  // `git checkout` takes no --end-of-options, so the switch puts the name after one.
  if (place.ours) await timed_step(log.say, `checkout ${target}`, () => git_text(dir, ["switch", "--end-of-options", target]));
  if (await origin_branch_exists(dir, target)) {
    const out = await timed_step(log.say, `merge --ff-only origin/${target}`, () => git_raw(dir, ["merge", "--ff-only", "--end-of-options", `origin/${target}`]));
    if (out.code !== 0) {
      const text = error_output(out);
      log.say(text);
      return { sha: "", error: `${target} in ${repo.name} has diverged from origin/${target}, so nothing was merged into it:\n${text}` };
    }
  }
  const source = await context.merge_source(repo);
  if (source.ref === undefined) {
    return { sha: await head_of(dir), error: `${source.branch} is in neither ${repo.name} nor its origin, so there is nothing left to merge into ${target}.` };
  }
  const ref = checked_branch(source.ref);
  const already = (await commits_between(repo.path, target, ref)) === 0;
  const failed = await timed_step(log.say, `merge ${ref}`, () => merge_or_abort(dir, ref));
  if (failed) {
    log.say(failed.output);
    const what = failed.conflicted ? "conflicts" : "failed";
    return { sha: await head_of(dir), error: `Merging ${source.branch} into ${target} in ${repo.name} ${what}, so nothing was changed:\n${failed.output}` };
  }
  if (already) log.say(`carried nothing, ${target} already had it`);
  const sha = await head_of(dir);
  const pushed = await timed_step(log.say, `push ${target}`, () => push_target(repo, target));
  if (pushed !== undefined) {
    log.say(pushed);
    return { sha, error: `${pushed}\nNothing downstream of ${target} has run.` };
  }
  return { sha };
}
