import { invoke } from "../bridge/invoke";

/** Short runs the backend makes for the pages: git, a repository's setup line, a port's listeners. */

export interface RunOutput {
  code: number | null;
  stdout: string;
  stderr: string;
}

/** Git's answer whatever its exit code; fails only when the backend refuses the form or cannot start git. */
export const git_run = (dir: string, args: string[]) => invoke<RunOutput>("git_run", { dir, args });
/**
 * Gives a card's worktree a repository of its own, on the card's branch, before its agent starts:
 * the agent commits there, and the app reads it only through the person's repository.
 */
export const seal_card_worktree = (dir: string) => invoke<null>("seal_card_worktree", { dir });
/**
 * Gives a card's worktree the trust the person gave its repository in Claude Code, which would
 * otherwise ask for it in the agent's terminal: a worktree with a repository of its own is a new
 * folder to it.
 */
export const share_claude_trust = (dir: string) => invoke<null>("share_claude_trust", { dir });
/** The tree a card's worktree holds now, uncommitted work and untracked files included: what its review shows. */
export const worktree_tree = (dir: string) => invoke<string>("worktree_tree", { dir });
/** Runs a setup line with sh in a directory, within the backend's time limit. */
export const run_setup = (cwd: string, command: string) => invoke<RunOutput>("run_setup", { cwd, command });
/** Ends the processes listening on a port; answers their process ids. */
export const free_port = (port: number) => invoke<string[]>("free_port", { port });
/**
 * The worktree's untracked files that git does not ignore, each as a new-file diff in git's
 * order: what `git diff --no-index -- /dev/null <path>` gives per file, read in one git run.
 * A file over a megabyte or 5,000 lines is not diffed: it is in `tooLarge` with its size in bytes,
 * and its lines when it was left out for them. A file with a link on its way (the agent put it
 * there after git listed the file) is not read: it is in `notReadable` by its path.
 */
export interface UntrackedDiff {
  diff: string;
  tooLarge: { path: string; size: number; lines?: number }[];
  notReadable: string[];
}

export const git_untracked_diff = (dir: string) => invoke<UntrackedDiff>("git_untracked_diff", { dir });
