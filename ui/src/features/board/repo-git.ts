/**
 * Facts the board asks git about a repository or a worktree. Every name reaches git after
 * `--end-of-options` and only once the branch-name rule let it through.
 */

import type { RunOutput } from "../../backend/processes";
import { git_ok, git_raw, git_text } from "../../store/git";
import type { Repo } from "../../store/projects";
import { checked_branch } from "./branch-names";

/** Git's error output, trimmed, or its standard output when the error output is empty. */
export function error_output(out: RunOutput): string {
  return out.stderr.trim() || out.stdout.trim();
}

/** Git's standard output, trimmed, or its error output when the standard output is empty. */
export function report_output(out: RunOutput): string {
  return out.stdout.trim() || out.stderr.trim();
}

export function local_branch_exists(dir: string, branch: string): Promise<boolean> {
  return git_ok(dir, ["rev-parse", "--verify", "--quiet", "--end-of-options", `refs/heads/${checked_branch(branch)}`]);
}

export function origin_branch_exists(dir: string, branch: string): Promise<boolean> {
  return git_ok(dir, ["rev-parse", "--verify", "--quiet", "--end-of-options", `refs/remotes/origin/${checked_branch(branch)}`]);
}

/** Whether the repository has a remote named "origin". */
export async function has_origin(dir: string): Promise<boolean> {
  const out = await git_raw(dir, ["remote"]);
  return out.code === 0 && out.stdout.split("\n").some((line) => line.trim() === "origin");
}

export function is_ancestor(dir: string, ancestor: string, descendant: string): Promise<boolean> {
  return git_ok(dir, ["merge-base", "--is-ancestor", "--end-of-options", ancestor, descendant]);
}

/** The number of commits `to` has that `from` lacks; undefined when git cannot count them. */
export async function commits_between(dir: string, from: string, to: string): Promise<number | undefined> {
  const out = await git_raw(dir, ["rev-list", "--count", "--end-of-options", `${from}..${to}`]);
  if (out.code !== 0) return undefined;
  const count = Number.parseInt(out.stdout.trim(), 10);
  return Number.isNaN(count) ? undefined : count;
}

/** The branch checked out in the repository's own directory; empty when detached or unknown. */
export async function checkout_branch(repo: Repo): Promise<string> {
  const out = await git_raw(repo.path, ["symbolic-ref", "--short", "HEAD"]);
  return out.code === 0 ? out.stdout.trim() : "";
}

/** Uncommitted changes to tracked files in the repository's own checkout; fails when git fails. */
export function tracked_changes(repo: Repo): Promise<string> {
  return git_text(repo.path, ["status", "--porcelain", "--untracked-files=no"]);
}

/** The repos whose ref has no commit that the base lacks; repos without a ref are not asked. */
export async function repos_without_new_commits(
  repos: readonly Repo[],
  ref_of: (repo: Repo) => string | undefined,
  base: string,
): Promise<string[]> {
  const names: string[] = [];
  for (const repo of repos) {
    const ref = ref_of(repo);
    if (ref !== undefined && (await commits_between(repo.path, base, ref)) === 0) names.push(repo.name);
  }
  return names;
}
