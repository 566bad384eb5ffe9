/**
 * What a staleness refresh's answers rest on, read with one or two git runs per repo: the
 * cards it checks, and per repo every local and origin branch with the commit it points to,
 * the branch the checkout has and the worktree holding each branch, plus the checkout's tracked
 * changes when it is on a card's target. A refresh that finds the signature it left last
 * time would find the same drift, blockers and landed commits again.
 */

import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import type { Project, Repo } from "../../../store/projects";
import { tracked_changes } from "../repo-git";
import { merge_target } from "../waits";

/** What the signature was read from in one repo, which the refresh uses instead of asking git again. */
export interface RepoListing {
  /** Every local branch and origin's, as full ref names. */
  refs: string[];
  /** Each of those refs → the commit it points to. */
  tips: ReadonlyMap<string, string>;
  /** The branch the repo's own checkout has; empty when detached. */
  checkout: string;
  /** The checkout's tracked changes, read only when the checkout is on a card's target. */
  tracked?: string;
}

export interface RefreshSignature {
  /** Undefined when git could not list some repo's refs or read its checkout. */
  text: string | undefined;
  /** Repo name → its listing, for each repo git answered. */
  listings: ReadonlyMap<string, RepoListing>;
}

/** The refresh checks the `approved` and `landed` cards, and names holders of branches by the titles of all `cards`. */
export async function refresh_signature(
  project: Project,
  cards: readonly Task[],
  approved: readonly Task[],
  landed: readonly Task[],
): Promise<RefreshSignature> {
  const reads = await Promise.all(project.repos.map((repo) => repo_refs(repo, approved)));
  const listings = new Map(project.repos.flatMap((repo, index) => (reads[index] ? [[repo.name, reads[index].listing] as const] : [])));
  if (reads.includes(undefined)) return { text: undefined, listings };
  return { text: JSON.stringify([project.repos, checked_cards(cards, [...approved, ...landed]), reads.map((read) => read?.text)]), listings };
}

/** The checked cards whole, and every other card's title, which names the holder of a branch. */
function checked_cards(cards: readonly Task[], checked: readonly Task[]): unknown[] {
  const whole = new Set(checked);
  return cards.map((card) => (whole.has(card) ? card : [card.id, card.title]));
}

/** Each ref with its commit, whether the checkout has it and which worktree holds it; then the tracked changes when they matter. */
async function repo_refs(repo: Repo, approved: readonly Task[]): Promise<{ text: string; listing: RepoListing } | undefined> {
  const out = await git_raw(repo.path, [
    "for-each-ref",
    "--format=%(objectname) %(refname) %(HEAD) %(worktreepath)",
    "refs/heads",
    "refs/remotes/origin",
  ]).catch(() => undefined);
  if (out?.code !== 0) return undefined;
  const rows = out.stdout.split("\n").filter((line) => line.trim() !== "").map((line) => line.split(" "));
  const refs = rows.map((row) => row[1]);
  const tips = new Map(rows.map((row) => [row[1], row[0]]));
  const checkout = rows.find((row) => row[2] === "*")?.[1].replace(/^refs\/heads\//, "") ?? "";
  if (!approved.some((card) => checkout !== "" && checkout === merge_target(card, repo.name))) return { text: out.stdout, listing: { refs, tips, checkout } };
  const tracked = await tracked_changes(repo).catch(() => undefined);
  if (tracked === undefined) return undefined;
  return { text: `${out.stdout}\0${tracked}`, listing: { refs, tips, checkout, tracked } };
}
