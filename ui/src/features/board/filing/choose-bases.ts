import type { Task } from "../../../store/board-types";
import { git_ok } from "../../../store/git";
import { ticket_branch } from "../../../store/names";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { base_from_waits } from "../waits";

export interface ChosenBases {
  baseByRepo: Record<string, string>;
  /** Present only when some repo merges elsewhere than its base. */
  targetByRepo?: Record<string, string>;
}

async function has_branch(repo: Repo, branch: string): Promise<boolean> {
  for (const ref of [`refs/heads/${branch}`, `refs/remotes/origin/${branch}`]) {
    if (await git_ok(repo.path, ["rev-parse", "--verify", "--quiet", "--end-of-options", ref])) return true;
  }
  return false;
}

/**
 * Bases and targets of a card filed from outside the form: the given base, else the branch a
 * waited card lands on, else the ticket branch where the repo has it, else the repo's default
 * branch. With a ticket branch, every repo not based on it merges into it. Branch names from
 * outside are refused when git would read them as something else.
 */
export async function choose_bases(
  project_repos: readonly Repo[],
  card_repos: readonly string[],
  pattern: string | undefined,
  ticket: string | undefined,
  base: string | undefined,
  waited: readonly Task[],
): Promise<ChosenBases> {
  const ticketed = ticket_branch(pattern ?? "", ticket ?? "");
  if (ticketed !== undefined) checked_branch(ticketed);
  if (base !== undefined) checked_branch(base);
  const baseByRepo: Record<string, string> = {};
  for (const name of card_repos) {
    const repo = project_repos.find((known) => known.name === name);
    baseByRepo[name] =
      base ??
      base_from_waits(waited, name) ??
      (ticketed !== undefined && repo && (await has_branch(repo, ticketed)) ? ticketed : (repo?.defaultBranch || "main"));
  }
  if (ticketed === undefined) return { baseByRepo };
  const needing = card_repos.filter((name) => baseByRepo[name] !== ticketed);
  if (needing.length === 0) return { baseByRepo };
  return { baseByRepo, targetByRepo: Object.fromEntries(needing.map((name) => [name, ticketed])) };
}
