/**
 * How far the Approved cards have fallen behind their bases, whether they still merge cleanly,
 * whether their worktrees hold uncommitted work, what would stop each repo's merge, and
 * whether a landed card picked up further commits. Kept in the live state only; one refresh
 * runs at a time (the controller's single flight) and requests meanwhile make it run once more.
 */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { git_ok } from "../../../store/git";
import type { Project } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { repos_of } from "../card-repos";
import { is_custom_column } from "../columns";
import type { BoardController } from "../controller/board-controller";
import type { ProjectSession } from "../controller/project-session";
import { merge_progress } from "../merge/merge-values";
import { merge_preflight } from "../merge/preflight";
import { RepoFacts } from "../merge/repo-facts";
import { uncommitted_changes } from "../moves/done";
import { commits_between, has_commits_beyond_target } from "../repo-git";
import { own_entry } from "../waits";

export interface BaseDrift {
  behind: number;
  conflicts: boolean;
}

/** How many commits the card's base has that its branch lacks, and whether they would conflict; local branches only. */
export async function base_drift(dir: string, card: Task, repo: string): Promise<BaseDrift | undefined> {
  const base = own_entry(card.baseByRepo, repo);
  if (!card.branch || !base) return undefined;
  const branch = checked_branch(card.branch);
  const behind = await commits_between(dir, branch, checked_branch(base));
  if (behind === undefined) return undefined;
  if (behind === 0) return { behind: 0, conflicts: false };
  const clean = await git_ok(dir, ["merge-tree", "--write-tree", "--end-of-options", base, branch]);
  return { behind, conflicts: !clean };
}

/** Asks for a refresh, or joins the one under way; afterwards runs the merge queue when something that held a card back went away. */
export async function request_staleness_refresh(b: BoardController): Promise<void> {
  await b.staleness.run();
  if (!b.queue_wanted || b.merge_queue_running()) return;
  b.queue_wanted = false;
  b.run_merge_queue().catch((error) => b.chrome.report_error(`The merge queue could not run: ${failure_text(error)}`));
}

/** One refresh of the open project's cards. */
export async function refresh_staleness(b: BoardController): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  await b.extensions.refresh_assistant_checkouts(session.project).catch((error) =>
    b.chrome.report_error(`Could not refresh the project assistant's worktrees: ${failure_text(error)}`),
  );
  const approved = session.board.tasks.filter((card) => card.column === "approved");
  const facts = new Map(session.project.repos.map((repo) => [repo.name, new RepoFacts(repo)]));
  for (const card of approved) {
    if (session.disposed) return;
    await refresh_approved_card(b, session, card, facts);
  }
  for (const card of session.board.tasks) {
    if (session.disposed) return;
    if (is_custom_column(card.column) && merge_progress(card).complete) {
      b.live.set_live(session.id, card.id, { ahead: await landed_card_ahead(session.project, card) });
    }
  }
  mark_waiting_cards(b, session, approved);
}

async function refresh_approved_card(b: BoardController, session: ProjectSession, card: Task, facts: ReadonlyMap<string, RepoFacts>): Promise<void> {
  let behind = 0;
  let conflicts = false;
  for (const repo of repos_of(session.project, card)) {
    const drift = await base_drift(repo.path, card, repo.name);
    behind = Math.max(behind, drift?.behind ?? 0);
    conflicts ||= drift?.conflicts ?? false;
  }
  const dirty = await uncommitted_changes(b.root, session.id, card);
  if (b.live.record(session.id, card.id).dirty && dirty === "") b.queue_wanted = true;
  b.live.set_live(session.id, card.id, { behind, conflicts, dirty });
  await refresh_blocked_reasons(b, card, session.project, facts);
}

/** What would stop the merge of each repo of the card not merged yet; facts the caller keeps are asked, else read afresh. */
export async function refresh_blocked_reasons(
  b: BoardController,
  card: Task,
  project: Project,
  facts: ReadonlyMap<string, RepoFacts> = new Map(),
): Promise<void> {
  const cards = (await b.board_of(project.id)).tasks;
  const reasons: Record<string, string> = {};
  for (const repo of repos_of(project, card)) {
    if (own_entry(card.mergeStateByRepo, repo.name) === "merged") continue;
    const result = await merge_preflight(b.root, project.id, repo, card, cards, facts.get(repo.name));
    if (result && !result.gone) reasons[repo.name] = result.reason;
  }
  const had = Object.keys(b.live.record(project.id, card.id).blockedWhy ?? {}).length > 0;
  if (had && Object.keys(reasons).length === 0) b.queue_wanted = true;
  b.live.set_live(project.id, card.id, { blockedWhy: reasons });
}

/** Whether some repo of a landed card has commits its target lacks; the first such repo ends the search. */
async function landed_card_ahead(project: Project, card: Task): Promise<boolean> {
  for (const repo of repos_of(project, card)) {
    if (await has_commits_beyond_target(repo, card)) return true;
  }
  return false;
}

/** The Approved cards after the first one with conflicts wait for it to merge. */
function mark_waiting_cards(b: BoardController, session: ProjectSession, approved: readonly Task[]): void {
  const first = approved.findIndex((card) => b.live.record(session.id, card.id).conflicts);
  approved.forEach((card, index) => {
    const waitingOn = first >= 0 && index > first ? approved[first].title : undefined;
    b.live.set_live(session.id, card.id, { waitingOn });
  });
}
