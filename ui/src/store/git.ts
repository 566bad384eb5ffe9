import { git_run, type RunOutput } from "../backend/processes";
import { is_card_branch } from "./names";
import type { Repo } from "./projects";

/** The git layer: every git call of the user interface goes through the backend's `git_run`. */

export interface WorktreeEntry {
  path: string;
  /** The full ref checked out there ("refs/heads/x"), or null when detached or bare. */
  branch: string | null;
  /** Locked: git removes it only when forced twice. */
  locked: boolean;
}

const DRIVE_PATH = /^[A-Za-z]:/;

export function to_native_path(path: string): string {
  return DRIVE_PATH.test(path) ? path.replaceAll("/", "\\") : path;
}

export function to_forward_path(path: string): string {
  return DRIVE_PATH.test(path) ? path.replaceAll("\\", "/") : path;
}

/** Git's answer whatever its exit code; fails only when the backend refuses or cannot start git. */
export function git_raw(dir: string, args: string[]): Promise<RunOutput> {
  return git_run(dir, args);
}

function git_failure(dir: string, args: string[], out: RunOutput): Error {
  return new Error(`git -C ${dir} ${args.join(" ")} exited ${out.code}\n${out.stderr.trim()}`);
}

export async function git_text(dir: string, args: string[]): Promise<string> {
  const out = await git_raw(dir, args);
  if (out.code !== 0) throw git_failure(dir, args, out);
  return out.stdout.trim();
}

export async function git_ok(dir: string, args: string[]): Promise<boolean> {
  return (await git_raw(dir, args)).code === 0;
}

/** `git_text`, answering null instead of failing when `accepts` takes git's error output. */
export async function git_text_tolerant(dir: string, args: string[], accepts: (stderr: string) => boolean): Promise<string | null> {
  const out = await git_raw(dir, args);
  if (out.code === 0) return out.stdout.trim();
  if (accepts(out.stderr)) return null;
  throw git_failure(dir, args, out);
}

/** The repository's worktrees, the main one first; an empty list when git fails. */
export async function list_worktrees(repo_dir: string): Promise<WorktreeEntry[]> {
  const out = await git_raw(repo_dir, ["worktree", "list", "--porcelain"]);
  if (out.code !== 0) return [];
  return out.stdout
    .split("\n\n")
    .map((block) => block.split("\n"))
    .filter((lines) => lines[0].startsWith("worktree "))
    .map((lines) => ({
      path: to_native_path(lines[0].slice("worktree ".length)),
      branch: lines.find((line) => line.startsWith("branch "))?.slice("branch ".length) ?? null,
      locked: lines.some((line) => line === "locked" || line.startsWith("locked ")),
    }));
}

/** Every worktree path of the repositories, listed all at once. */
export async function worktree_paths(repos: Repo[]): Promise<Set<string>> {
  const lists = await Promise.all(repos.map((repo) => list_worktrees(repo.path)));
  return new Set(lists.flat().map((entry) => entry.path));
}

/** The local branches of a repository, most recently committed first, without the cards' own. */
export async function repo_branches(repo_dir: string): Promise<string[]> {
  const out = await git_raw(repo_dir, ["for-each-ref", "--format=%(refname:short)", "--sort=-committerdate", "refs/heads"]);
  if (out.code !== 0) return [];
  return out.stdout
    .split("\n")
    .map((line) => line.trim())
    .filter((name) => name !== "" && !is_card_branch(name));
}
