/**
 * Rebasing a card's worktrees onto their bases. A rebase that conflicts is aborted at once
 * and the agent is asked to rebase and resolve it; its turn's end settles the ask.
 */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { git_raw, git_text } from "../../../store/git";
import type { Project, Repo } from "../../../store/projects";
import { plural } from "../../../ui/plural";
import { actor_stamp } from "../board-edits";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BranchMarks } from "../core/board-state";
import type { MergeQueue, StalenessRefresh } from "../core/queues";
import type { WithLive } from "../core/stores";
import { base_drift } from "../landing/base-drift";
import { request_staleness_refresh } from "../landing/staleness";
import { merge_order } from "../merge/merge-values";
import { send_to_agent } from "../messages/message-queue";
import { worktree_path } from "../moves/done";
import { report_output } from "../repo-git";
import { own_entry } from "../waits";
import { rebase_request } from "./ask-texts";

/** Lines of git's report a rebase request quotes. */
const REPORT_LINES = 6;

export type RebaseOutcome = { ok: true } | { ok: false; why: "no-worktree" | "dirty" | "conflict"; detail: string };

/** The Rebase buttons. */
export async function rebase_card(b: BoardAccess & WithChrome & WithLive & BranchMarks & MergeQueue, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  const project = session.project;
  try {
    const results: string[] = [];
    const line = (repo: string, text: string) => results.push(card.repos.length > 1 ? `${repo}: ${text}` : text);
    for (const repo of repos_of(project, card, merge_order(card))) {
      const drift = await base_drift(repo.path, card, repo.name);
      const base = own_entry(card.baseByRepo, repo.name) ?? "its fork point";
      if (!drift || drift.behind === 0) {
        if (drift) line(repo.name, `Already up to date with ${base}.`);
        continue;
      }
      const outcome = await rebase_worktree(b, project, card, repo.name);
      if (outcome.ok) {
        line(repo.name, `Rebased onto ${base}: ${plural(drift.behind, "commit")}.`);
        continue;
      }
      if (outcome.why !== "conflict") {
        b.chrome.report_error(`${repo.name}: ${outcome.detail}`, card.id);
        return;
      }
      await ask_agent_to_rebase(b, project, card, await agent_rebase_target(repo, base, card.repos.length > 1), outcome.detail);
      return;
    }
    await b.patch_card_in(project.id, card.id, actor_stamp("you"));
    b.live.set_live(project.id, card.id, { behind: 0, conflicts: false });
    b.bump_settle_stamp();
    if (results.length > 0) b.chrome.add_toast("Rebase", results.join(" "), false);
    if ((await b.card_in(project.id, card.id))?.column === "approved") await b.run_merge_queue();
  } catch (error) {
    b.chrome.report_error(`Could not rebase: ${failure_text(error)}`, card.id);
  }
}

/**
 * What the agent is asked to rebase onto: the base's commit in the person's repository. The card's
 * own repository holds that commit (it borrows the person's objects) but knows the base by name
 * only as it stood when the card started.
 */
async function agent_rebase_target(repo: Repo, base: string, spans_several: boolean): Promise<string> {
  const named = spans_several ? `${base} in ${repo.name}` : base;
  const tip = await git_text(repo.path, ["rev-parse", "--verify", "--end-of-options", `refs/heads/${checked_branch(base)}^{commit}`]).catch(() => "");
  return tip.trim() ? `${tip.trim()} (${named} as it is now)` : named;
}

async function ask_agent_to_rebase(b: BoardAccess & WithChrome & WithLive, project: Project, card: Task, onto: string, report: string): Promise<void> {
  const board = await b.patch_card_in(project.id, card.id, { asked: "rebase" });
  b.live.set_live(project.id, card.id, { rebasing: true });
  const asked = board.tasks.find((known) => known.id === card.id) ?? card;
  await send_to_agent(b, project, asked, rebase_request(onto, report), "app");
}

/** Rebases the card's worktree of the repo onto its local base; nothing is fetched. */
export async function rebase_worktree(b: BoardAccess, project: Project, card: Task, repo: string): Promise<RebaseOutcome> {
  const base = own_entry(card.baseByRepo, repo);
  if (!card.started || !base) return { ok: false, why: "no-worktree", detail: "This task has no worktree to rebase." };
  const worktree = await worktree_path(b.root, project.id, card.id, repo);
  const status = await git_raw(worktree, ["status", "--porcelain"]);
  if (status.code !== 0) return { ok: false, why: "no-worktree", detail: "This task has no worktree to rebase." };
  if (status.stdout.trim() !== "") return { ok: false, why: "dirty", detail: `Uncommitted work in the way:\n${status.stdout.trim()}` };
  const out = await git_raw(worktree, ["rebase", "--end-of-options", checked_branch(base)]);
  if (out.code === 0) return { ok: true };
  await git_raw(worktree, ["rebase", "--abort"]).catch(() => undefined);
  return { ok: false, why: "conflict", detail: report_output(out).split("\n").slice(0, REPORT_LINES).join("\n").trim() };
}

/** Whether some repo of the card no longer merges cleanly with its base, tried in merge order. */
export async function base_conflicts(project: Project, card: Task): Promise<boolean> {
  for (const repo of repos_of(project, card, merge_order(card))) {
    if ((await base_drift(repo.path, card, repo.name))?.conflicts) return true;
  }
  return false;
}

/** The agent's rebase turn ended: an Approved card that merges cleanly goes back through the queue. */
export async function settle_rebase(
  b: BoardAccess & WithChrome & WithLive & BranchMarks & MergeQueue & StalenessRefresh,
  project: Project,
  card_id: string,
): Promise<void> {
  const session = b.session_of(project.id);
  const card = session && (await b.card_in(project.id, card_id));
  if (!session || !card) return;
  await b.patch_card_in(project.id, card_id, { asked: undefined });
  b.bump_settle_stamp();
  const approved = card.column === "approved";
  let conflicts: boolean;
  if (approved) {
    await request_staleness_refresh(b);
    conflicts = Boolean(b.live.record(project.id, card_id).conflicts);
  } else {
    conflicts = await base_conflicts(project, card);
  }
  if (conflicts) {
    b.chrome.report_error("Still conflicts. Open its terminal to see what the agent said.", card_id);
    return;
  }
  if (approved) await b.run_merge_queue();
}
