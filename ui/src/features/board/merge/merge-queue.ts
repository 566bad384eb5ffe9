/**
 * The merge queue: lands the open project's Approved cards one at a time in board order, each
 * repo in the card's merge order, then moves each landed card on to the column after Approved.
 * Whatever needs a person pauses the queue at that card with the reason on the card; a card
 * whose agent has uncommitted work is asked to commit and passed over for the rest of the run.
 */

import { error_text, failure_text } from "../../../bridge/transport";
import type { Board, LandedRecord, Task } from "../../../store/board-types";
import type { Repo } from "../../../store/projects";
import { ask_agent_to_commit } from "../asks/commit-ask";
import { find_card, patch_card } from "../board-edits";
import { repos_of } from "../card-repos";
import { column_after_approved, column_label } from "../columns";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithExtensions } from "../core/board-extensions";
import type { ProjectSession } from "../core/project-session";
import type { MergeQueue, MergeQueueRun, StalenessRefresh, StartQueue } from "../core/queues";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { find_landed } from "../landing/find-landed";
import { request_staleness_refresh } from "../landing/staleness";
import { move_to_custom_column } from "../moves/move-card";
import { move_to_done, uncommitted_changes } from "../moves/done";
import { merge_target, own_entry } from "../waits";
import { combine_landed, merge_order, merge_progress, next_card_to_merge, none_if_empty } from "./merge-values";
import { finish_cut_short_landings } from "./cut-short";
import { merge_repo } from "./merge-repo";
import { merge_preflight, probe_conflicts } from "./preflight";
import { card_tip, commit_of_reviewed_work, commits_to_land, has_commits_beyond_target, reviewed_commit, reviewed_commit_refusal } from "./reviewed-commits";

/** What landing the Approved cards uses of the board. */
type MergeLanding = BoardAccess & WithChrome & WithLive & WithExtensions & WithSettleTimers & MergeQueue & StalenessRefresh;

/** Runs the queue for the open project; returns at once while a run is going or no project is open. */
export async function run_merge_queue(b: MergeLanding & MergeQueueRun & StartQueue): Promise<void> {
  const session = b.open_session();
  if (b.merge_queue_running() || !session) return;
  // With no card to land and no landing to finish, the queue is never shown running.
  if (session.board.tasks.some((card) => card.column === "approved" || card.landingRepo !== undefined)) {
    b.set_merge_queue_running(true);
    try {
      await land_cards(b, session);
    } finally {
      b.set_merge_queue_running(false);
    }
  }
  await b.run_start_queue();
  const now = b.open_session();
  if (now && now !== session) await run_merge_queue(b);
}

/** How one card's turn in the queue ended. */
type Turn = "next" | "pause";

async function land_cards(b: MergeLanding, session: ProjectSession): Promise<void> {
  const passed_over = new Set<string>();
  await finish_cut_short_landings(b, session);
  let board = await b.board_of(session.id);
  while (b.open_session() === session) {
    const card = next_card_to_merge((await b.board_of(session.id)).tasks, b.live.project(session.id), passed_over);
    if (!card) return;
    const turn = await land_card(b, session, card, board, passed_over);
    if (turn.board) board = turn.board;
    if (turn.then === "pause") return;
  }
}

async function land_card(
  b: MergeLanding,
  session: ProjectSession,
  listed: Task,
  board: Board,
  passed_over: Set<string>,
): Promise<{ then: Turn; board?: Board }> {
  const project = session.project;
  const card = await with_reviewed_commits(b, session, listed);
  for (const repo of repos_of(project, card)) {
    const commit = reviewed_commit(card, repo.name);
    const refusal = commit === undefined ? undefined : await reviewed_commit_refusal(repo, commit);
    if (refusal !== undefined) {
      b.chrome.report_error(refusal, card.id);
      const states = { ...(card.mergeStateByRepo ?? {}), [repo.name]: "blocked" as const };
      return { then: "pause", board: await b.patch_card_in(project.id, card.id, { mergeStateByRepo: states, mergeBlocked: refusal }) };
    }
    if (await probe_conflicts(repo.path, card, repo.name)) {
      await b.patch_card_in(project.id, card.id, { mergeBlocked: await conflict_reason(b, project.id, repo, card) });
      await request_staleness_refresh(b);
      return { then: "pause" };
    }
  }
  if ((await uncommitted_changes(b.root, project.id, card)) !== "") {
    if (!b.live.record(project.id, card.id).committing) await ask_agent_to_commit(b, project, card, "merge");
    await b.patch_card_in(project.id, card.id, { mergeBlocked: "Has uncommitted work. The agent was asked to commit it." });
    passed_over.add(card.id);
    await request_staleness_refresh(b);
    return { then: "next" };
  }
  const settled = await with_reviewed_work(b, session, card);
  if ("refusal" in settled) {
    b.chrome.report_error(settled.refusal, card.id);
    return { then: "pause", board: await b.patch_card_in(project.id, card.id, { mergeBlocked: settled.refusal }) };
  }
  const { fields, reason } = await land_repos(b, session, settled.card, board);
  const saved = await b.patch_card_in(project.id, card.id, { ...fields, mergeBlocked: reason });
  if (reason !== undefined) return { then: "pause", board: saved };
  const landed = find_card(saved, card.id);
  if (!landed) return { then: "next", board: saved };
  const progress = merge_progress(landed);
  if (!progress.complete) {
    await b.patch_card_in(project.id, card.id, { mergeBlocked: `${progress.remaining.join(", ")} did not merge. The merge queue is paused.` });
    return { then: "pause", board: saved };
  }
  if (b.open_session() !== session) return { then: "pause", board: saved };
  if (landed.column !== "approved") return { then: "next", board: saved };
  return { then: await move_on(b, session, landed), board: saved };
}

/**
 * The card with its branch's tip recorded as the reviewed commit of each repo that has none (a
 * card approved before reviewed commits were recorded); the records it has stay.
 */
async function with_reviewed_commits(b: BoardAccess, session: ProjectSession, card: Task): Promise<Task> {
  const unrecorded = repos_of(session.project, card).filter((repo) => reviewed_commit(card, repo.name) === undefined);
  const tips = await commits_to_land(b.root, session.project, { ...card, repos: unrecorded.map((repo) => repo.name) });
  if (Object.keys(tips).length === 0) return card;
  const saved = await b.change_board(session.id, (board) => {
    const now = find_card(board, card.id);
    return now ? patch_card(board, card.id, { reviewedCommitByRepo: { ...tips, ...(now.reviewedCommitByRepo ?? {}) } }) : board;
  });
  return find_card(saved, card.id) ?? card;
}

/**
 * The card with each repo's commit to land settled on the one that holds the reviewed work (the
 * agent may have committed the reviewed uncommitted work since), or why one repo has none.
 */
async function with_reviewed_work(b: BoardAccess, session: ProjectSession, card: Task): Promise<{ card: Task } | { refusal: string }> {
  const commits: Record<string, string> = {};
  for (const repo of repos_of(session.project, card)) {
    if (reviewed_commit(card, repo.name) === undefined) continue;
    const settled = await commit_of_reviewed_work(b.root, session.id, repo, card);
    if ("refusal" in settled) return settled;
    if (settled.commit !== reviewed_commit(card, repo.name)) commits[repo.name] = settled.commit;
  }
  if (Object.keys(commits).length === 0) return { card };
  const saved = await b.patch_card_in(session.id, card.id, { reviewedCommitByRepo: { ...(card.reviewedCommitByRepo ?? {}), ...commits } });
  return { card: find_card(saved, card.id) ?? card };
}

/**
 * A conflict of the reviewed commit is rebased away; once the branch has moved on from that
 * commit (rebased already, or with later commits), what lands has to be looked at again.
 */
async function conflict_reason(b: BoardAccess, project: string, repo: Repo, card: Task): Promise<string> {
  const target = merge_target(card, repo.name);
  if ((await card_tip(b.root, project, repo, card)) === reviewed_commit(card, repo.name)) {
    return `Conflicts with ${target}. Rebase onto ${target} to continue.`;
  }
  return `The reviewed commit of ${repo.name} conflicts with ${target}, and the branch has changed since it was approved. Move the card back to Review, rebase it there and approve it again.`;
}

/** The card's merge records as the repo loop builds them, from copies of the stored ones. */
interface Landings {
  states: Record<string, "merged" | "blocked">;
  landed: Record<string, LandedRecord>;
  push_failed: Record<string, string>;
}

interface RepoLandings {
  fields: Pick<Task, "mergeStateByRepo" | "landedByRepo" | "pushFailedByRepo" | "landingRepo">;
  /** Why the card could not land; undefined when nothing stopped it. */
  reason?: string;
}

/** Lands each repo of the card in merge order, until one cannot. */
async function land_repos(b: BoardAccess & WithChrome & WithLive, session: ProjectSession, card: Task, board: Board): Promise<RepoLandings> {
  const project = session.project;
  const into: Landings = {
    states: { ...(card.mergeStateByRepo ?? {}) },
    landed: { ...(card.landedByRepo ?? {}) },
    push_failed: { ...(card.pushFailedByRepo ?? {}) },
  };
  const done = (reason?: string): RepoLandings => ({
    fields: { mergeStateByRepo: into.states, landedByRepo: into.landed, pushFailedByRepo: none_if_empty(into.push_failed), landingRepo: undefined },
    reason,
  });
  for (const repo of repos_of(project, card, merge_order(card))) {
    const name = repo.name;
    if (own_entry(into.states, name) === "merged" && !(await has_commits_beyond_target(repo, card))) continue;
    const found = await find_landed(repo, card);
    if (found) {
      into.landed[name] = combine_landed(own_entry(into.landed, name), found);
      into.states[name] = "merged";
      continue;
    }
    const preflight = await merge_preflight(b.root, project.id, repo, card, board.tasks);
    if (preflight?.gone) {
      into.states[name] = "merged";
      continue;
    }
    if (preflight) {
      into.states[name] = "blocked";
      b.chrome.report_error(preflight.reason, card.id);
      return done(preflight.reason);
    }
    const failure = await merge_one(b, session, repo, card, into);
    if (failure !== undefined) return done(failure);
  }
  return done();
}

/**
 * Merges one repo and records it; answers the failure's text when it did not merge. The card
 * holds each step before the next begins (the repo being landed, its merge, its push), so a
 * landing cut short by the app's end is finished by the next run.
 */
async function merge_one(b: BoardAccess & WithChrome & WithLive, session: ProjectSession, repo: Repo, card: Task, into: Landings): Promise<string | undefined> {
  const name = repo.name;
  let merged = false;
  b.live.set_live(session.id, card.id, { merging: true });
  try {
    await b.patch_card_in(session.id, card.id, { landingRepo: name });
    const result = await merge_repo(b.root, session.id, repo, card, async (landed) => {
      into.landed[name] = combine_landed(own_entry(into.landed, name), landed);
      into.states[name] = "merged";
      merged = true;
      await b.patch_card_in(session.id, card.id, { mergeStateByRepo: { ...into.states }, landedByRepo: { ...into.landed } });
    });
    if (result.pushFailed !== undefined) into.push_failed[name] = result.pushFailed;
    else delete into.push_failed[name];
    await b.patch_card_in(session.id, card.id, { pushFailedByRepo: none_if_empty(into.push_failed), landingRepo: undefined });
    if (result.cut !== undefined) b.chrome.add_toast("Merge", result.cut, true);
    return undefined;
  } catch (error) {
    // The target has the merge: the repo is not blocked, and its push is left to the next run.
    if (merged) throw error;
    into.states[name] = "blocked";
    b.chrome.report_error(`Could not merge ${name} into ${merge_target(card, name) ?? name}: ${failure_text(error)}`, card.id);
    return error_text(error);
  } finally {
    b.live.set_live(session.id, card.id, { merging: false });
  }
}

/** Sends the landed card on to the column after Approved; a failed move pauses the queue. */
async function move_on(b: BoardAccess & WithChrome & WithExtensions & WithLive & WithSettleTimers, session: ProjectSession, card: Task): Promise<Turn> {
  const next = column_after_approved(session.project);
  try {
    if (next === "done") await move_to_done(b, session, card, "you");
    else await move_to_custom_column(b, session, card, next, "you");
    return "next";
  } catch (error) {
    await b.patch_card_in(session.id, card.id, { doneBlocked: error_text(error) });
    b.chrome.report_error(`Did not finish moving to ${column_label(next, session.project.columns ?? [])}: ${failure_text(error)}`, card.id);
    return "pause";
  }
}
