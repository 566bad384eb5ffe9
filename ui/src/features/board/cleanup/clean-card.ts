/**
 * Deleting a card and resetting it to the way it was filed. Both first take apart what the
 * card made outside the board, in order: session, command windows, worktrees (forced),
 * branches (forced where not merged), then its files. A branch git still refuses to delete
 * stops them with git's reason, and the card stays.
 */

import { kill_session } from "../../../backend/sessions";
import { exists, remove } from "../../../bridge/fs";
import { failure_text } from "../../../bridge/transport";
import type { Actor, Board, Task } from "../../../store/board-types";
import { card_file_paths } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";
import { find_card, now_iso } from "../board-edits";
import { is_card_id } from "../card-ids";
import { repos_of } from "../card-repos";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { BoardState, Selection } from "../core/board-state";
import type { ProjectSession } from "../core/project-session";
import type { StartQueue } from "../core/queues";
import type { WithLive } from "../core/stores";
import { set_selection } from "../selection";
import { end_card_windows } from "../moves/done";
import { remove_worktree } from "../start/worktrees";
import { place_task } from "../placement";
import { has_run } from "../waits";
import { delete_card_branches, kept_branch_text } from "./card-branches";
import { fresh_backlog_task } from "./fresh-card";

export type CleanVerb = "delete" | "reset";

/**
 * Takes apart what the card made outside the board. Answers the text that stops the delete
 * or reset (git keeps the branch somewhere), or undefined once everything is gone.
 */
export async function clean_card(b: BoardAccess & WithLive, session: ProjectSession, card: Task, verb: CleanVerb): Promise<string | undefined> {
  // Every path removed below is built from the id, so an id of another form removes nothing.
  if (!is_card_id(card.id)) throw new Error(`${card.id} is not a card id, so nothing of the card was removed.`);
  const project = session.project;
  await kill_session(card.id, project.id);
  await end_card_windows(card.id);
  b.live.set_live(project.id, card.id, { session: false, sub: undefined });
  if ((b.live.record(project.id, card.id).worktreesLeft ?? 0) > 0) {
    for (const repo of repos_of(project, card)) await remove_worktree(b.root, project.id, repo, card, true);
    b.live.set_live(project.id, card.id, { worktree: false, worktreesLeft: 0 });
  }
  if (card.started) await b.patch_card_in(project.id, card.id, { started: undefined, doneBlocked: undefined, agentDied: undefined });
  if (has_run(card)) {
    const kept = await delete_card_branches(repos_of(project, card), card, true);
    if (kept.length > 0) return kept_branch_text(card.branch ?? "its branch", kept, verb);
  }
  await remove_card_files(b.root, project.id, card.id);
  return undefined;
}

/** The card's event log, hook file, review comments and work folder, each when present. */
async function remove_card_files(root: StateRoot, project: string, card_id: string): Promise<void> {
  const paths = await card_file_paths(root, { project, card: card_id });
  for (const file of [paths.events, paths.hooks]) if (await exists(file)) await remove(file);
  for (const folder of [paths.reviews, paths.work]) if (await exists(folder)) await remove(folder, { recursive: true });
}

/** "Delete task": the card and everything it made go; cards that waited for it stop waiting. */
export async function delete_card(b: BoardAccess & BoardState & Selection & WithChrome & WithLive & StartQueue, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  try {
    const stopped = await clean_card(b, session, card, "delete");
    if (stopped !== undefined) {
      b.chrome.report_error(stopped, card.id);
      return;
    }
    const { selected } = b.snapshot();
    await set_selection(b, selected === card.id ? undefined : selected, []);
    const before = session.board;
    await b.change_board(session.id, (board) => without_card(board, card.id));
    if (before.tasks.some((other) => other.startsAfter?.includes(card.id))) await b.run_start_queue();
  } catch (error) {
    b.chrome.report_error(`Could not delete the card: ${failure_text(error)}`, card.id);
  }
}

/** The board without the card, without waits on it and without it as the selection. */
function without_card(board: Board, card_id: string): Board {
  const tasks = board.tasks
    .filter((card) => card.id !== card_id)
    .map((card) => {
      if (!card.startsAfter?.includes(card_id)) return card;
      const { startsAfter, ...rest } = card;
      const left = startsAfter.filter((id) => id !== card_id);
      return (left.length > 0 ? { ...rest, startsAfter: left } : rest) as Task;
    });
  const { selected, ...rest } = board;
  return selected === card_id ? { ...rest, tasks } : { ...board, tasks };
}

/** "Reset task": the card goes back to the top of Backlog in its filed form, with nothing that ran left behind. */
export async function reset_card(b: BoardAccess & WithChrome & WithLive, card: Task, actor: Actor = "you"): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  try {
    const stopped = await clean_card(b, session, card, "reset");
    if (stopped !== undefined) {
      b.chrome.report_error(stopped, card.id);
      return;
    }
    await b.change_board(session.id, (board) => {
      const now = find_card(board, card.id);
      if (!now) return board;
      const fresh = fresh_backlog_task(now, actor, now_iso());
      const top = board.tasks.find((other) => other.column === "backlog" && other.id !== card.id);
      return { ...board, tasks: place_task(board.tasks, fresh, top?.id ?? null) };
    });
  } catch (error) {
    b.chrome.report_error(`Could not reset the card: ${failure_text(error)}`, card.id);
  }
}
