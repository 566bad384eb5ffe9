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
import { is_custom_column } from "../columns";
import { merge_progress } from "../merge/merge-values";
import { tracked_changes } from "../repo-git";
import { merge_target } from "../waits";

/** The signature; undefined when git could not list some repo's refs or read its checkout. */
export async function refresh_signature(project: Project, cards: readonly Task[]): Promise<string | undefined> {
  const approved = cards.filter((card) => card.column === "approved");
  const repos = await Promise.all(project.repos.map((repo) => repo_refs(repo, approved)));
  if (repos.includes(undefined)) return undefined;
  return JSON.stringify([project.repos, checked_cards(cards), repos]);
}

/** The cards whose fields a refresh reads, and every card's title, which names the holder of a branch. */
function checked_cards(cards: readonly Task[]): unknown[] {
  return cards.map((card) =>
    card.column === "approved" || (is_custom_column(card.column) && merge_progress(card).complete) ? card : [card.id, card.title],
  );
}

/** Each ref with its commit, whether the checkout has it and which worktree holds it; then the tracked changes when they matter. */
async function repo_refs(repo: Repo, approved: readonly Task[]): Promise<string | undefined> {
  const out = await git_raw(repo.path, [
    "for-each-ref",
    "--format=%(objectname) %(refname) %(HEAD) %(worktreepath)",
    "refs/heads",
    "refs/remotes/origin",
  ]).catch(() => undefined);
  if (out?.code !== 0) return undefined;
  const checked_out = out.stdout.split("\n").find((line) => line.split(" ")[2] === "*")?.split(" ")[1];
  const on_target = approved.some((card) => checked_out === `refs/heads/${merge_target(card, repo.name)}`);
  if (!on_target) return out.stdout;
  const changes = await tracked_changes(repo).catch(() => undefined);
  return changes === undefined ? undefined : `${out.stdout}\0${changes}`;
}
