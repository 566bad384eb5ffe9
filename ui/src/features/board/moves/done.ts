/** Stopping a card's agent, the move to Done with its refusals and its clean-up. */

import { kill_window, list_windows } from "../../../backend/command-windows";
import { kill_session } from "../../../backend/sessions";
import { error_text, failure_text } from "../../../bridge/transport";
import type { Actor, Task } from "../../../store/board-types";
import { git_raw } from "../../../store/git";
import { card_worktree_path } from "../../../store/paths";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { plural } from "../../../ui/plural";
import { actor_stamp, find_card } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { ProjectSession } from "../core/project-session";
import type { StartQueue } from "../core/queues";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { start_card, type CardStarting } from "../start/start-card";
import { remove_worktree } from "../start/worktrees";
import { repos_of } from "../card-repos";
import { merge_progress } from "../merge/merge-values";
import { end_card_session } from "./end-session";

/** A refused Done: the card's worktrees hold work that exists nowhere else. */
export class UncommittedWork extends Error {
  constructor(readonly changes: string) {
    super(`This task still has uncommitted work:\n${changes}`);
  }

  /** The card's short note: how many files are uncommitted. */
  get short_text(): string {
    const files = this.changes.split("\n").filter((line) => /^..\s/.test(line)).length;
    return `${plural(files, "file")} uncommitted. Done removes the worktree.`;
  }
}

/** A card's worktree of a repository, as a path; nothing is created. */
export function worktree_path(root: StateRoot, project: string, card: string, repo: string): Promise<string> {
  return card_worktree_path(root, { project, card, repo });
}

/** Git's short status of each worktree with changes; empty when the card is not started or all is committed. */
export async function uncommitted_changes(root: StateRoot, project: string, card: Task): Promise<string> {
  if (!card.started) return "";
  const pieces: string[] = [];
  for (const repo of card.repos) {
    const out = await git_raw(await worktree_path(root, project, card.id, repo), ["status", "--porcelain"]).catch(() => undefined);
    const text = out?.code === 0 ? out.stdout.trim() : "";
    if (text === "") continue;
    pieces.push(card.repos.length > 1 ? `${repo}:\n${text}` : text);
  }
  return pieces.join("\n");
}

/** Ends the card's agent and leaves the card where it is; the start queue passes it over from now on. */
export async function stop_card(b: BoardAccess & WithChrome & WithLive & WithSettleTimers & StartQueue, project: Project, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  try {
    await end_card_session(b, project.id, card);
    await b.patch_card_in(project.id, card.id, { stopped: true });
    await b.run_start_queue();
  } catch (error) {
    b.chrome.report_error(`Could not stop the agent: ${failure_text(error)}`, card.id);
  }
}

function partial_merge_refusal(card: Task): string | undefined {
  const { partial, merged, remaining } = merge_progress(card);
  return partial ? `Landed in ${merged.join(", ")} but not ${remaining.join(", ")}. Finish the merge before Done.` : undefined;
}

/** Puts the card in Done and removes its session, windows and worktrees; refuses before writing anything. */
export async function move_to_done(b: BoardAccess & WithLive, session: ProjectSession, card: Task, actor: Actor): Promise<void> {
  const partial = partial_merge_refusal(card);
  if (partial) throw new Error(partial);
  const live = b.live.record(session.id, card.id);
  if (live.worktree) {
    const changes = await uncommitted_changes(b.root, session.id, card);
    if (changes !== "") throw new UncommittedWork(changes);
  }
  await b.patch_card_in(session.id, card.id, { column: "done", doneBlocked: undefined, reviewedCommitByRepo: undefined, reviewedTreeByRepo: undefined, ...actor_stamp(actor) });
  await done_cleanup(b, session, card.id, false);
}

/** Ends the card's command windows: every window whose name ends in "-" and the card id. */
export async function end_card_windows(card_id: string): Promise<void> {
  for (const name of await list_windows()) {
    if (name.endsWith(`-${card_id}`)) await kill_window({ window: { card: null, window: name } });
  }
}

/** Removes what a finished card made outside the board: session, windows, worktrees. Branches stay. */
export async function done_cleanup(b: BoardAccess & WithLive, session: ProjectSession, card_id: string, force: boolean): Promise<void> {
  const card = find_card(session.board, card_id);
  if (!card) return;
  try {
    await kill_session(card.id, session.id);
    await end_card_windows(card.id);
    if ((b.live.record(session.id, card.id).worktreesLeft ?? 0) > 0) {
      for (const repo of repos_of(session.project, card)) await remove_worktree(b.root, session.id, repo, card, force);
    }
  } catch (error) {
    await b.patch_card_in(session.id, card.id, { doneBlocked: error_text(error) });
    throw error;
  }
  await b.patch_card_in(session.id, card.id, { started: undefined, doneBlocked: undefined });
  b.live.set_live(session.id, card.id, { session: false, worktree: false, worktreesLeft: 0, sub: undefined });
}

/**
 * At project open: starts again the agents of cards that had one (in Development, then Review,
 * then those with an ask or resumed elsewhere), while slots are free.
 */
export async function bring_back_sessions(b: CardStarting & StartQueue, session: ProjectSession): Promise<void> {
  const holds_session = (card: Task) => {
    const id = card.agent === "codex" ? card.codexSessionId : card.claudeSessionId;
    return Boolean(card.started) && !card.stopped && typeof id === "string" && id !== "";
  };
  const cards = session.board.tasks.filter(holds_session);
  const candidates = [
    ...cards.filter((card) => card.column === "development"),
    ...cards.filter((card) => card.column === "review"),
    ...cards.filter((card) => card.column !== "development" && card.column !== "review" && (card.asked || card.resumed)),
  ];
  let failed = 0;
  let last_error = "";
  for (const listed of candidates) {
    if (session.disposed) return;
    if (b.live.record(session.id, listed.id).session) continue;
    if (!b.slots_free()) break;
    try {
      await start_card(b, session.project, find_card(session.board, listed.id) ?? listed, undefined);
    } catch (error) {
      failed++;
      last_error = failure_text(error);
    }
  }
  if (failed > 0) {
    b.chrome.report_error(
      `${plural(failed, "agent")} could not be brought back: ${last_error}. The cards are where you left them, and Resume in the terminal pane tries again.`,
    );
  }
}
