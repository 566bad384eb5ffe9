/**
 * Merging a card branch into its target in one repo: in the user's own checkout when the target
 * is checked out there, else in the project's detached merge worktree of the repo, which holds
 * the target only while a merge runs in it. Each merged target is pushed at once.
 */

import type { LandedRecord, Task } from "../../../store/board-types";
import { git_raw, git_text, list_worktrees } from "../../../store/git";
import { merge_worktree_dir } from "../../../store/paths";
import type { Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { exists } from "../../../bridge/fs";
import { checked_branch } from "../branch-names";
import { push_target } from "../landing/push-target";
import { checkout_branch, error_output, has_origin, local_branch_exists, origin_branch_exists, report_output } from "../repo-git";
import { merge_target, own_entry } from "../waits";
import { merge_message } from "./merge-values";
import { landing_revision, reviewed_commit } from "./reviewed-commits";

export interface MergeResult {
  landed: LandedRecord;
  /** The push's refusal when the target could not be pushed. */
  pushFailed?: string;
  /** "Cut <target> in <repo> from <source>…" when the target had to be made first. */
  cut?: string;
}

/**
 * Merges the card into its target in the repo and pushes the target. `recorded` is awaited between
 * the merge and the push, so whoever keeps the record knows the merge happened before the push runs.
 */
export async function merge_repo(
  root: StateRoot,
  project: string,
  repo: Repo,
  card: Task,
  recorded: (landed: LandedRecord) => Promise<void>,
): Promise<MergeResult> {
  const target = checked_branch(merge_target(card, repo.name) ?? "");
  const origin = await has_origin(repo.path);
  if (origin) await git_raw(repo.path, ["fetch", "origin"]);
  const merge_in = async (dir: string) => {
    await fast_forward_from_origin(dir, repo, target, origin);
    const landed = await merge_card_branch(dir, repo, card);
    await recorded(landed);
    return landed;
  };
  if ((await checkout_branch(repo)) === target) {
    const landed = await merge_in(repo.path);
    return { landed, pushFailed: await push_target(repo, target) };
  }
  const source = await cut_target(repo, card, target, origin);
  const landed = await in_merge_worktree(root, project, repo, target, merge_in);
  const pushFailed = await push_target(repo, target);
  if (source === undefined) return { landed, pushFailed };
  const pushed = origin && pushFailed === undefined;
  return { landed, pushFailed, cut: `Cut ${target} in ${repo.name} from ${source}${pushed ? ", and pushed it." : "."}` };
}

/**
 * Runs the work with the target checked out in the repo's merge worktree, and detaches the
 * worktree again afterwards, whether the work succeeded or not.
 */
export async function in_merge_worktree<T>(root: StateRoot, project: string, repo: Repo, target: string, work: (worktree: string) => Promise<T>): Promise<T> {
  const worktree = await ensure_merge_worktree(root, project, repo, target);
  try {
    // `git checkout` takes no --end-of-options here, so the switch puts the name after one.
    await git_text(worktree, ["switch", "--end-of-options", checked_branch(target)]);
    return await work(worktree);
  } finally {
    await git_raw(worktree, ["checkout", "--detach"]);
  }
}

/** Moves the target up to origin's when origin has it; a target that diverged from origin stops the merge. */
export async function fast_forward_from_origin(dir: string, repo: Repo, target: string, origin: boolean): Promise<void> {
  if (!origin || !(await origin_branch_exists(repo.path, target))) return;
  const out = await git_raw(dir, ["merge", "--ff-only", "--end-of-options", `origin/${target}`]);
  if (out.code !== 0) {
    throw new Error(`${target} in ${repo.name} has diverged from origin/${target}, so nothing was merged into it:\n${error_output(out)}`);
  }
}

/**
 * Merges the card's reviewed commit into what the directory has checked out, with the message a
 * merge of its branch gets; answers the commits before and after. A merge that stops is
 * aborted, so the target is left as it was.
 */
export async function merge_card_branch(dir: string, repo: Repo, card: Task): Promise<LandedRecord> {
  const branch = checked_branch(card.branch ?? "");
  const target = merge_target(card, repo.name) ?? repo.name;
  const commit = reviewed_commit(card, repo.name);
  if (commit === undefined) throw new Error(`No reviewed commit of ${repo.name} is recorded, so nothing was merged.`);
  const before = await git_text(dir, ["rev-parse", "HEAD"]);
  const failed = await merge_or_abort(dir, commit, merge_message(branch, target));
  if (failed) {
    const what = failed.conflicted ? "conflicts" : "failed";
    throw new Error(`Merging ${branch} into ${target} in ${repo.name} ${what}, so nothing was changed:\n${failed.output}`);
  }
  const after = await git_text(dir, ["rev-parse", "HEAD"]);
  return { before, after };
}

/** Why a merge did not happen: it stopped on conflicts, or git refused it; git's report. */
export interface MergeFailure {
  conflicted: boolean;
  output: string;
}

/**
 * Merges the revision into what the directory has checked out, with git's own message unless
 * one is given. A merge that stops on conflicts is aborted, so the branch is left as it was; a
 * merge that never started (files in the way) has nothing to abort. A merge the person left
 * unfinished there is theirs and is never aborted.
 */
export async function merge_or_abort(dir: string, revision: string, message?: string): Promise<MergeFailure | undefined> {
  const theirs = await merging(dir);
  const told = message === undefined ? [] : ["-m", message];
  const out = await git_raw(dir, ["merge", "--no-edit", ...told, "--end-of-options", revision]);
  if (out.code === 0) return undefined;
  const conflicted = !theirs && (await merging(dir));
  if (conflicted) await git_raw(dir, ["merge", "--abort"]).catch(() => undefined);
  // Conflicts are listed on the standard output; a refusal is said on the error output.
  return { conflicted, output: conflicted ? report_output(out) : error_output(out) };
}

/** Whether a merge stands unfinished in the directory. */
async function merging(dir: string): Promise<boolean> {
  return (await git_raw(dir, ["rev-parse", "--verify", "--quiet", "MERGE_HEAD"])).code === 0;
}

/**
 * Makes the target when the repo lacks it: from origin's when origin has it, else at the
 * card's fork point from its base. Answers where it was cut from, or undefined when it existed.
 */
export async function cut_target(repo: Repo, card: Task, target: string, origin: boolean): Promise<string | undefined> {
  if (await local_branch_exists(repo.path, target)) return undefined;
  if (origin && (await origin_branch_exists(repo.path, target))) {
    await git_text(repo.path, ["branch", "--end-of-options", target, `origin/${target}`]);
    return `origin/${target}`;
  }
  const base = checked_branch(own_entry(card.baseByRepo, repo.name) ?? "");
  const landing = landing_revision(card, repo.name) ?? checked_branch(card.branch ?? "");
  const fork = await git_text(repo.path, ["merge-base", "--end-of-options", landing, base]);
  await git_text(repo.path, ["branch", "--end-of-options", target, fork]);
  return `where the card forked off ${base}`;
}

/** The repo's merge worktree, made (detached at the target) when git does not list it; a listed one whose folder is gone is made again. */
export async function ensure_merge_worktree(root: StateRoot, project: string, repo: Repo, target: string): Promise<string> {
  const worktree = await merge_worktree_dir(root, { project, repo: repo.name });
  let listed = (await list_worktrees(repo.path)).some((entry) => entry.path === worktree);
  if (listed && !(await exists(worktree))) {
    await git_raw(repo.path, ["worktree", "remove", "--force", worktree]);
    listed = false;
  }
  if (!listed) await git_text(repo.path, ["worktree", "add", "--detach", worktree, "--end-of-options", checked_branch(target)]);
  return worktree;
}

/**
 * Detaches the repo's merge worktree when git lists it and its folder is there: a merge cut short
 * by the app's end left its target checked out there, and git gives a branch to one worktree.
 */
export async function detach_merge_worktree(root: StateRoot, project: string, repo: Repo): Promise<void> {
  const worktree = await merge_worktree_dir(root, { project, repo: repo.name });
  const listed = (await list_worktrees(repo.path)).some((entry) => entry.path === worktree);
  if (listed && (await exists(worktree))) await git_raw(worktree, ["checkout", "--detach"]);
}
