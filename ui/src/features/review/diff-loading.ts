/**
 * A card's diff in one repo over a scope: the worktree against its fork point (committed,
 * staged, unstaged and untracked work), the branch's commits when the worktree is gone, or
 * the landed merge for a card that reached Done. Every call reads again; nothing is kept.
 */

import { git_untracked_diff } from "../../backend/processes";
import { exists } from "../../bridge/fs";
import type { Task } from "../../store/board-types";
import { git_ok, git_raw, git_text } from "../../store/git";
import type { Repo } from "../../store/projects";
import { EMPTY_DIFF, parse_diff_result, type DiffResult } from "./diff-records";
import { fork_ref } from "../board";
import { landed_record, type DiffScope } from "./diff-sources";

/**
 * A diff's whole text: git's output as it came (a blank context line at its end must stay),
 * failing as `git_text` does. Revisions come after "--end-of-options", so a base or branch
 * that begins with "-" is never read as an option.
 */
async function diff_text(dir: string, args: string[]): Promise<string> {
  const out = await git_raw(dir, args);
  if (out.code !== 0) throw new Error(`git -C ${dir} ${args.join(" ")} exited ${out.code}\n${out.stderr.trim()}`);
  return out.stdout;
}

const has_commit = (dir: string, rev: string) => git_ok(dir, ["rev-parse", "--verify", "--quiet", "--end-of-options", rev]);

/** The last commit: against its parent, or whole for a root commit. */
async function last_commit_text(dir: string, rev: string): Promise<string> {
  if (await has_commit(dir, `${rev}^`)) return diff_text(dir, ["diff", "--end-of-options", `${rev}^`, rev]);
  return diff_text(dir, ["show", "--format=", "--end-of-options", rev]);
}

function base_reference(card: Task, repo: Repo, scope: DiffScope): string | undefined {
  return scope === "trunk" ? repo.defaultBranch : fork_ref(card, repo.name);
}

/** `worktree` is the card's worktree of the repo. */
export async function read_card_diff(card: Task, repo: Repo, worktree: string, scope: DiffScope = "fork"): Promise<DiffResult> {
  if (!card.started) return read_landed_diff(card, repo, scope);
  // The worktree is read while its presence is asked, so a load waits for one answer, not two
  // in turn; a gone worktree's failed read is dropped and its branch read instead.
  const in_worktree = read_worktree_diff(card, repo, worktree, scope);
  in_worktree.catch(() => undefined);
  if (!(await exists(worktree))) return read_branch_diff(card, repo, scope);
  return in_worktree;
}

async function read_worktree_diff(card: Task, repo: Repo, worktree: string, scope: DiffScope): Promise<DiffResult> {
  if (scope === "commit") return parse_diff_result(await last_commit_text(worktree, "HEAD"));
  const base = base_reference(card, repo, scope);
  if (base === undefined) return EMPTY_DIFF;
  // One git run diffs the worktree against the fork point; the untracked files are read beside it.
  const [tracked, untracked] = await Promise.all([
    diff_text(worktree, ["diff", "--merge-base", "--end-of-options", base, "--"]),
    git_untracked_diff(worktree),
  ]);
  return parse_diff_result(joined_diff(tracked, untracked));
}

async function read_landed_diff(card: Task, repo: Repo, scope: DiffScope): Promise<DiffResult> {
  const landed = landed_record(card, repo.name);
  if (!landed) return EMPTY_DIFF;
  const base =
    scope === "trunk" ? await git_text(repo.path, ["merge-base", "--end-of-options", repo.defaultBranch, landed.after]) : landed.before;
  return parse_diff_result(await diff_text(repo.path, ["diff", "--end-of-options", base, landed.after]));
}

/** A started card whose worktree is gone: only what its branch committed, read in the repo's checkout. */
export async function read_branch_diff(card: Task, repo: Repo, scope: DiffScope): Promise<DiffResult> {
  const branch = card.branch;
  if (!branch || !(await has_commit(repo.path, `refs/heads/${branch}`))) return EMPTY_DIFF;
  if (scope === "commit") return parse_diff_result(await last_commit_text(repo.path, `refs/heads/${branch}`));
  const base = base_reference(card, repo, scope);
  if (base === undefined) return EMPTY_DIFF;
  const merge_base = await git_raw(repo.path, ["merge-base", "--end-of-options", base, `refs/heads/${branch}`]);
  if (merge_base.code !== 0) return EMPTY_DIFF;
  return parse_diff_result(await diff_text(repo.path, ["diff", "--end-of-options", merge_base.stdout.trim(), `refs/heads/${branch}`]));
}

/** The tracked text followed by each untracked, not ignored file as a new file. */
function joined_diff(tracked: string, untracked: string): string {
  return [tracked, untracked].filter((piece) => piece !== "").join(tracked.endsWith("\n") || tracked === "" ? "" : "\n");
}
