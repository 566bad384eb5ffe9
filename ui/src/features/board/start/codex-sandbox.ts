/**
 * What a Codex card's commands may write besides its worktrees: each worktree's own repository
 * (its `.git`, which Codex otherwise keeps read-only) and the card's scratch folder. The person's
 * repositories stay out of reach: the card commits into a repository of its own, whose commits the
 * app brings over itself, checking every object.
 */

import { card_scratch_dir } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";

export interface CodexSandbox {
  writable: string[];
}

export async function codex_sandbox(root: StateRoot, project: string, card: string, worktrees: string[]): Promise<CodexSandbox> {
  const repositories = worktrees.map((worktree) => `${worktree}/.git`);
  return { writable: [...repositories, await card_scratch_dir(root, { project, card })] };
}
