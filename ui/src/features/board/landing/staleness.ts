/**
 * How far the Approved cards have fallen behind their bases, whether they still merge cleanly,
 * whether their worktrees hold uncommitted work, what would stop each repo's merge, and
 * whether a landed card picked up further commits. Kept in the live state only; one refresh
 * runs at a time (the controller's single flight) and requests meanwhile make it run once more.
 */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { for_each_at_most } from "../../../ui/bounded-pool";
import { repos_of } from "../card-repos";
import { is_custom_column } from "../columns";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithExtensions } from "../core/board-extensions";
import type { ProjectSession } from "../core/project-session";
import type { MergeQueue, StalenessRefresh } from "../core/queues";
import type { WithLive } from "../core/stores";
import { CARDS_CHECKED_AT_ONCE } from "../limits";
import { merge_progress } from "../merge/merge-values";
import { merge_preflight } from "../merge/preflight";
import { RepoFacts } from "../merge/repo-facts";
import { uncommitted_changes } from "../moves/done";
import { has_commits_beyond_target } from "../merge/reviewed-commits";
import { own_entry } from "../waits";
import { card_drifts, type CardDrifts } from "./card-drifts";
import { refresh_signature, type RepoListing } from "./refresh-signature";

/** Asks for a refresh, or joins the one under way; afterwards runs the merge queue when something that held a card back went away. */
export async function request_staleness_refresh(b: StalenessRefresh & MergeQueue & WithChrome): Promise<void> {
  await b.run_staleness_refresh();
  if (!b.queue_wanted || b.merge_queue_running()) return;
  b.queue_wanted = false;
  b.run_merge_queue().catch((error) => b.chrome.report_error(`The merge queue could not run: ${failure_text(error)}`));
}

/**
 * One refresh of the open project's cards: the drifts of all of them worked out per repo, their
 * worktrees asked a few cards at a time; each card's results are written once its own checks
 * are done. A project left meanwhile gets nothing more written.
 */
export async function refresh_staleness(b: BoardAccess & WithChrome & WithExtensions & WithLive & StalenessRefresh): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  await b.extensions.refresh_assistant_checkouts(session.project).catch((error) =>
    b.chrome.report_error(`Could not refresh the project assistant's worktrees: ${failure_text(error)}`),
  );
  const approved = session.board.tasks.filter((card) => card.column === "approved");
  const landed = session.board.tasks.filter((card) => is_custom_column(card.column) && merge_progress(card).complete);
  // With no card to check, git has nothing to answer.
  if (approved.length === 0 && landed.length === 0) return;
  const signature = await refresh_signature(session.project, session.board.tasks, approved, landed);
  if (signature.text !== undefined && signature.text === session.staleness_signature && answers_still_shown(b, session, approved, landed)) {
    await for_each_at_most(approved, CARDS_CHECKED_AT_ONCE, (card) => recheck_held_back_work(b, session, card));
    return;
  }
  const facts = repo_facts(session.project, signature.listings);
  // The worktrees are asked while the drifts are worked out; a card waiting for its drift takes
  // the failure of that work, and the refresh takes it below when no card waited.
  const drifts = card_drifts(session.project, approved, listed_tips(signature.listings), session.drift_cache);
  drifts.catch(() => undefined);
  await for_each_at_most(approved, CARDS_CHECKED_AT_ONCE, (card) => refresh_approved_card(b, session, card, facts, drifts));
  await drifts;
  await for_each_at_most(landed, CARDS_CHECKED_AT_ONCE, async (card) => {
    if (session.disposed) return;
    const ahead = await landed_card_ahead(session.project, card);
    if (!session.disposed) b.live.set_live(session.id, card.id, { ahead });
  });
  if (session.disposed) return;
  mark_waiting_cards(b, session, approved);
  session.drift_cache.settle();
  session.staleness_signature = signature.text;
}

/** Whether the cards still carry what the last refresh wrote: the live state read afresh from the machine drops it. */
function answers_still_shown(b: WithLive, session: ProjectSession, approved: readonly Task[], landed: readonly Task[]): boolean {
  const record = (card: Task) => b.live.record(session.id, card.id);
  return approved.every((card) => record(card).blockedWhy !== undefined) && landed.every((card) => record(card).ahead !== undefined);
}

/**
 * A card held back by uncommitted work is asked again even when nothing else moved: that work
 * may have been put away without a commit. Work appearing in a clean worktree moves no ref and
 * waits for the next refresh that finds something moved; the merge queue asks before it merges.
 */
async function recheck_held_back_work(b: BoardAccess & WithLive & StalenessRefresh, session: ProjectSession, card: Task): Promise<void> {
  if (session.disposed || !b.live.record(session.id, card.id).dirty) return;
  const dirty = await uncommitted_changes(b.root, session.id, card);
  if (session.disposed) return;
  note_work_put_away(b, session, card, dirty);
  b.live.set_live(session.id, card.id, { dirty });
}

/** Uncommitted work that held the card back and is gone now lets the merge queue run. */
function note_work_put_away(b: WithLive & StalenessRefresh, session: ProjectSession, card: Task, dirty: string): void {
  if (b.live.record(session.id, card.id).dirty && dirty === "") b.queue_wanted = true;
}

/** The repo facts the preflight asks, taken from the listings where there are some. */
function repo_facts(project: Project, listings: ReadonlyMap<string, RepoListing>): Map<string, RepoFacts> {
  return new Map(
    project.repos.map((repo) => {
      const listing = listings.get(repo.name);
      return [repo.name, listing ? RepoFacts.known(repo, listing) : new RepoFacts(repo)];
    }),
  );
}

/** Repo name → full ref name → the commit it points to now. */
function listed_tips(listings: ReadonlyMap<string, RepoListing>): Map<string, ReadonlyMap<string, string>> {
  return new Map([...listings].map(([repo, listing]) => [repo, listing.tips]));
}

async function refresh_approved_card(
  b: BoardAccess & WithLive & StalenessRefresh,
  session: ProjectSession,
  card: Task,
  facts: ReadonlyMap<string, RepoFacts>,
  drifts: Promise<CardDrifts>,
): Promise<void> {
  if (session.disposed) return;
  const dirty = await uncommitted_changes(b.root, session.id, card);
  let behind = 0;
  let conflicts = false;
  for (const drift of (await drifts).get(card.id)?.values() ?? []) {
    behind = Math.max(behind, drift?.behind ?? 0);
    conflicts ||= drift?.conflicts ?? false;
  }
  if (session.disposed) return;
  note_work_put_away(b, session, card, dirty);
  b.live.set_live(session.id, card.id, { behind, conflicts, dirty });
  await refresh_blocked_reasons(b, card, session, facts);
}

/** What would stop the merge of each repo of the card not merged yet; facts the caller keeps are asked, else read afresh. */
export async function refresh_blocked_reasons(
  b: BoardAccess & WithLive & StalenessRefresh,
  card: Task,
  session: ProjectSession,
  facts: ReadonlyMap<string, RepoFacts> = new Map(),
): Promise<void> {
  const project = session.project;
  const cards = (await b.board_of(project.id)).tasks;
  const reasons: Record<string, string> = {};
  for (const repo of repos_of(project, card)) {
    if (own_entry(card.mergeStateByRepo, repo.name) === "merged") continue;
    const result = await merge_preflight(b.root, project.id, repo, card, cards, facts.get(repo.name));
    if (result && !result.gone) reasons[repo.name] = result.reason;
  }
  if (session.disposed) return;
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
function mark_waiting_cards(b: WithLive, session: ProjectSession, approved: readonly Task[]): void {
  const first = approved.findIndex((card) => b.live.record(session.id, card.id).conflicts);
  approved.forEach((card, index) => {
    const waitingOn = first >= 0 && index > first ? approved[first].title : undefined;
    b.live.set_live(session.id, card.id, { waitingOn });
  });
}
