/**
 * Pushing again the merged targets whose push failed: a push the remote refused because it
 * moved on gets origin merged in first; nothing is ever forced.
 */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { git_text } from "../../../store/git";
import type { Project, Repo } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { MergeQueue } from "../core/queues";
import type { WithLive } from "../core/stores";
import { in_merge_worktree, merge_or_abort } from "../merge/merge-repo";
import { checkout_changes_reason } from "../merge/preflight";
import { checkout_branch, tracked_changes } from "../repo-git";
import { merge_target } from "../waits";
import { push_summary } from "./push-summary";
import { push_target } from "./push-target";

/** A refusal because the remote has commits the target lacks, which merging origin in can mend. */
function behind_remote(text: string): boolean {
  return text.includes("[rejected]") && (text.includes("non-fast-forward") || text.includes("fetch first"));
}

export interface RetriedPushes {
  /** The repos still refused, with git's latest text. */
  left: Record<string, string>;
  /** The repos pushed after origin was merged into the target. */
  merged: string[];
}

/** Pushes again every target of the card whose push failed. */
export async function retry_push(root: StateRoot, project: string, repos: readonly Repo[], card: Task): Promise<RetriedPushes> {
  const left = { ...(card.pushFailedByRepo ?? {}) };
  const merged: string[] = [];
  for (const name of Object.keys(left)) {
    const repo = repos.find((known) => known.name === name);
    const target = merge_target(card, name);
    if (!repo || !target) continue;
    const first = await push_target(repo, target);
    if (first === undefined) {
      delete left[name];
      continue;
    }
    const reason = behind_remote(first) ? await merge_origin_in(root, project, repo, target) : first;
    if (reason !== undefined) {
      left[name] = reason;
      continue;
    }
    const again = await push_target(repo, target);
    if (again !== undefined) left[name] = again;
    else {
      delete left[name];
      merged.push(name);
    }
  }
  return { left, merged };
}

/** Merges origin's target into the local target; answers why it did not, or undefined. */
async function merge_origin_in(root: StateRoot, project: string, repo: Repo, target: string): Promise<string | undefined> {
  if ((await checkout_branch(repo)) === target) {
    const changes = await tracked_changes(repo);
    if (changes !== "") return checkout_changes_reason(repo.name, target, changes);
    return merge_origin(repo.path, repo, target);
  }
  return in_merge_worktree(root, project, repo, target, (worktree) => merge_origin(worktree, repo, target));
}

async function merge_origin(dir: string, repo: Repo, target: string): Promise<string | undefined> {
  await git_text(dir, ["fetch", "origin"]);
  const failed = await merge_or_abort(dir, `origin/${target}`);
  if (!failed) return undefined;
  const what = failed.conflicted ? "have conflicting changes" : "could not be merged";
  return `${target} in ${repo.name} and origin/${target} ${what}, so nothing was merged and the push was not tried again:\n${failed.output}`;
}

/** The Push button: pushes the card's failed targets again and says how it went. */
export async function push_card(b: BoardAccess & WithChrome & WithLive & MergeQueue, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  if (b.merge_queue_running()) {
    b.chrome.report_error("The merge queue is already running.", card.id);
    return;
  }
  const project: Project = session.project;
  const tried = Object.keys(card.pushFailedByRepo ?? {});
  b.live.set_live(project.id, card.id, { pushing: true });
  try {
    const { left, merged } = await retry_push(b.root, project.id, project.repos, card);
    await b.patch_card_in(project.id, card.id, { pushFailedByRepo: left });
    b.chrome.add_toast("Push", push_summary(card.repos.length, tried, left, merged), true);
  } catch (error) {
    b.chrome.report_error(`Could not push: ${failure_text(error)}`, card.id);
  } finally {
    b.live.set_live(project.id, card.id, { pushing: undefined });
  }
}
