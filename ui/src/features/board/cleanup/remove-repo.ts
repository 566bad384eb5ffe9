/** Taking one repo off a card that has run: refused while the repo still holds work of the card. */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { plural } from "../../../ui/plural";
import { actor_stamp, type CardPatch } from "../board-edits";
import { checked_branch } from "../branch-names";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithLive } from "../core/stores";
import { fork_ref } from "../merge/merge-values";
import { worktree_path } from "../moves/done";
import { remove_worktree } from "../start/worktrees";
import { commits_between, local_branch_exists } from "../repo-git";
import { delete_card_branches } from "./card-branches";

/** Why the repo must stay on the card, or undefined when nothing of the card's work is only there. */
export async function why_repo_stays(root: StateRoot, project: string, card: Task, repo: Repo): Promise<string | undefined> {
  if (!card.branch) return undefined;
  const branch = checked_branch(card.branch);
  const status = await git_raw(await worktree_path(root, project, card.id, repo.name), ["status", "--porcelain"]);
  if (status.code === 0 && status.stdout.trim() !== "") return "it has uncommitted changes";
  if (!(await local_branch_exists(repo.path, branch))) return undefined;
  const fork = fork_ref(card, repo.name);
  if (fork === undefined) return "nothing records where it forked";
  const base = await git_raw(repo.path, ["merge-base", "--end-of-options", checked_branch(fork), branch]);
  if (base.code !== 0) return `${fork} is gone, so nothing says what its branch carries`;
  const count = await commits_between(repo.path, base.stdout.trim(), branch);
  if (count !== 0) return `its branch has ${plural(count ?? 0, "commit")}`;
  return undefined;
}

/** The card with the repo taken off every field that names it. */
export function card_without_repo(card: Task, repo: string): CardPatch {
  const without = <T,>(map: Record<string, T> | undefined) => {
    if (map === undefined) return undefined;
    const { [repo]: _gone, ...rest } = map;
    return rest;
  };
  const none_if_empty = <T,>(map: Record<string, T> | undefined) => (map && Object.keys(map).length > 0 ? map : undefined);
  const order = card.mergeOrder?.filter((name) => name !== repo);
  const runs = card.ranByAction === undefined ? undefined : Object.fromEntries(
    Object.entries(card.ranByAction)
      .map(([action, records]) => [action, without(records)!] as const)
      .filter(([, records]) => Object.keys(records).length > 0),
  );
  return {
    repos: card.repos.filter((name) => name !== repo),
    mergeOrder: order && order.length > 0 ? order : undefined,
    baseByRepo: without(card.baseByRepo) ?? {},
    targetByRepo: none_if_empty(without(card.targetByRepo)),
    mergeStateByRepo: none_if_empty(without(card.mergeStateByRepo)),
    landedByRepo: none_if_empty(without(card.landedByRepo)),
    pushFailedByRepo: none_if_empty(without(card.pushFailedByRepo)),
    reviewedCommitByRepo: none_if_empty(without(card.reviewedCommitByRepo)),
    reviewedTreeByRepo: none_if_empty(without(card.reviewedTreeByRepo)),
    ranByAction: none_if_empty(runs),
  };
}

/** The editor's "Take <repo> off this card": answers the sentence why the repo stays, or undefined. */
export async function remove_card_repo(b: BoardAccess & WithChrome & WithLive, card: Task, repo_name: string): Promise<string | undefined> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  const repo = session?.project.repos.find((known) => known.name === repo_name);
  if (!session || !repo) return undefined;
  try {
    const reason = await stay_reason(b, session.id, card, repo);
    if (reason !== undefined) return `${repo_name} stays: ${reason}.`;
    if (card.started) await remove_worktree(b.root, session.id, repo, card, false);
    await delete_card_branches([repo], card, true);
    await b.patch_card_in(session.id, card.id, { ...card_without_repo(card, repo_name), ...actor_stamp("you") });
  } catch (error) {
    b.chrome.report_error(`Could not take ${repo_name} off the card: ${failure_text(error)}`, card.id);
  }
  return undefined;
}

async function stay_reason(b: BoardAccess & WithLive, project: string, card: Task, repo: Repo): Promise<string | undefined> {
  if (card.repos.length < 2) return "it is the only repo left";
  if (b.live.record(project, card.id).session && card.repos[0] === repo.name) return "the session is running in its worktree";
  return why_repo_stays(b.root, project, card, repo);
}
