/**
 * Whether a folder the person names can be a project's repository: a git repository with a
 * working tree and at least one commit, since every card branches its worktree from a commit.
 * A folder that is not one yet can be initialised.
 */

import { home_directory } from "../../bridge/path";
import { error_text } from "../../bridge/transport";
import { git_ok, git_raw, git_text, repo_branches } from "../../store/git";

/** The repository's top level as git prints it and its default branch, or why the folder cannot serve. */
export type RepoCheck = { ok: true; repo: string; base: string } | { ok: false; problem: string; fix?: string };

const NO_DIRECTORY = "No such directory.";
const NOT_A_REPO = "Not a git repository.";
const INIT_FIX = "git init && git commit --allow-empty -m init";
const NO_COMMITS = "No commits yet. A worktree branches from a commit.";
const COMMIT_FIX = "git commit --allow-empty -m init";
// Initialising cannot help here: git would only re-initialise the repository without a working tree.
const NO_WORKING_TREE = "A bare repository has no working tree. Name a checkout of it instead.";
const ORIGIN_HEAD = "refs/remotes/origin/";
const IDENTITY_TEXT = "git has no user.name or user.email, so it cannot commit. Set both and press Initialise again.";

/** The text without surrounding blanks, a leading "~" alone or before "/" standing for the home directory. */
export async function expand_home(text: string): Promise<string> {
  const trimmed = text.trim();
  if (trimmed === "~") return home_directory();
  if (trimmed.startsWith("~/")) return (await home_directory()) + trimmed.slice(1);
  return trimmed;
}

/** The enclosing repository's top level, or none when git finds no working tree there. */
async function top_level(dir: string): Promise<{ top?: string; stderr: string }> {
  const out = await git_raw(dir, ["rev-parse", "--show-toplevel"]);
  return out.code === 0 ? { top: out.stdout.trim(), stderr: out.stderr } : { stderr: out.stderr };
}

/** A bare repository, or the git folder inside a checkout. */
async function without_working_tree(dir: string): Promise<boolean> {
  const out = await git_raw(dir, ["rev-parse", "--is-inside-git-dir"]);
  return out.code === 0 && out.stdout.trim() === "true";
}

/** Fails only when git itself cannot be run; a missing folder, a plain folder or an empty repository are answers. */
export async function check_repo(folder: string): Promise<RepoCheck> {
  const dir = await expand_home(folder);
  const { top, stderr } = await top_level(dir);
  if (top === undefined) {
    if (stderr.includes("cannot change to")) return { ok: false, problem: NO_DIRECTORY };
    if (await without_working_tree(dir)) return { ok: false, problem: NO_WORKING_TREE };
    return { ok: false, problem: NOT_A_REPO, fix: INIT_FIX };
  }
  if (!(await git_ok(top, ["rev-parse", "HEAD"]))) return { ok: false, problem: NO_COMMITS, fix: COMMIT_FIX };
  return { ok: true, repo: top, base: await default_branch(top) };
}

/** The branch cards fork from: origin's HEAD, else main, else master, else the checked-out or the latest branch. */
export async function default_branch(repo: string): Promise<string> {
  const origin = await git_raw(repo, ["symbolic-ref", "refs/remotes/origin/HEAD"]);
  if (origin.code === 0) {
    const ref = origin.stdout.trim();
    return ref.startsWith(ORIGIN_HEAD) ? ref.slice(ORIGIN_HEAD.length) : ref;
  }
  for (const name of ["main", "master"]) {
    if (await git_ok(repo, ["rev-parse", "--verify", "--quiet", `refs/heads/${name}`])) return name;
  }
  const checked_out = await git_raw(repo, ["symbolic-ref", "--short", "HEAD"]);
  if (checked_out.code === 0) return checked_out.stdout.trim();
  return (await repo_branches(repo))[0] ?? "";
}

/**
 * Makes the folder (or the repository it lies in) a repository with one empty commit. A
 * failing step ends it with git's message; a repository made before the commit failed stays.
 */
export async function init_repo(folder: string): Promise<void> {
  const dir = await expand_home(folder);
  const where = (await top_level(dir)).top ?? dir;
  await git_text(where, ["init"]);
  await git_text(where, ["commit", "--allow-empty", "-m", "init"]);
}

/** What to show when initialising failed. */
export function init_error_text(error: unknown): string {
  const text = error_text(error);
  return text.includes("Author identity unknown") ? IDENTITY_TEXT : text;
}
