/**
 * What a Codex card's commands may write besides its worktrees: each worktree's own repository
 * (its `.git`, which Codex otherwise keeps read-only) and the card's scratch folder. The person's
 * repositories stay out of reach, their git folders read-only even where they lie in a folder Codex
 * lets every command write (the temporary folders): the card commits into a repository of its own,
 * whose commits the app brings over itself, checking every object.
 */

import { git_text } from "../../../store/git";
import { card_scratch_dir } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";

export interface CodexSandbox {
  writable: string[];
  readonly: string[];
}

/** The git folder of the person's repository behind a card's worktree, as the app's own git sees it. */
const person_git_dir = (worktree: string) => git_text(worktree, ["rev-parse", "--path-format=absolute", "--git-common-dir"]);

export async function codex_sandbox(root: StateRoot, project: string, card: string, worktrees: string[]): Promise<CodexSandbox> {
  const repositories = worktrees.map((worktree) => `${worktree}/.git`);
  return {
    writable: [...repositories, await card_scratch_dir(root, { project, card })],
    readonly: await Promise.all(worktrees.map(person_git_dir)),
  };
}
