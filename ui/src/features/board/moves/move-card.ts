/**
 * Every change of a card's column that a person, the card's own agent or the project
 * assistant asks for: which column it really goes to, whether its session stays, the marks
 * it gains and loses, the arrival runs, and then the start and merge queues.
 */

import { failure_text } from "../../../bridge/transport";
import type { Actor, Board, Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { actor_stamp, find_card, patch_card, type CardPatch } from "../board-edits";
import { column_label, is_custom_column } from "../columns";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithExtensions } from "../core/board-extensions";
import type { ProjectSession } from "../core/project-session";
import type { MergeQueue, StartQueue } from "../core/queues";
import type { WithSettleTimers } from "../core/settle-timers";
import type { WithLive } from "../core/stores";
import { commits_to_land, reviewed_trees, unsettled_review_refusal, type ReviewedWork } from "../merge/reviewed-commits";
import { place_task, same_order } from "../placement";
import { start_card, type CardStarting } from "../start/start-card";
import { move_to_done, UncommittedWork } from "./done";
import { end_card_session } from "./end-session";

/** What moving a card uses of the board. */
export type CardMoving = CardStarting & WithExtensions & WithSettleTimers & StartQueue & MergeQueue;

/** Where a moved card is to stand: before that card, at the end of its column (null), or where it is (undefined). */
export type Place = string | null | undefined;

/** Appended to the queue of a card whose first turn a move cut short. */
export const INTERRUPTED_TURN_MESSAGE = "A move interrupted your last turn and ended your session. Carry on from where you stopped.";

const ACTIVE_COLUMNS = ["development", "review"];

/** What the session of a card is doing, as far as a move cares. */
function session_phase(b: WithLive, project: string, card: Task): "working" | "starting" | "finished" {
  const live = b.live.record(project, card.id);
  if (!live.session) return "finished";
  if (live.sub === "working") return "working";
  return live.sub === undefined ? "starting" : "finished";
}

/**
 * Moves a card; failures are shown on the card, never thrown. A move to Approved records the
 * commits and worktree trees the person reviewed when given, else each repo's branch tip at that
 * moment.
 */
export async function move_card(
  b: CardMoving,
  card_id: string,
  target: string,
  actor: Actor = "you",
  place?: Place,
  reviewed?: ReviewedWork,
): Promise<void> {
  const session = b.open_session();
  if (!session) return;
  try {
    await move_card_steps(b, session, card_id, target, actor, place, reviewed);
  } catch (error) {
    await report_move_failure(b, session, card_id, target, error);
  }
}

async function report_move_failure(b: BoardAccess & WithChrome & WithLive, session: ProjectSession, card_id: string, target: string, error: unknown): Promise<void> {
  if (error instanceof UncommittedWork) {
    b.chrome.set_done_refusal({ id: card_id, changes: error.changes });
    await b.patch_card_in(session.id, card_id, { doneRefused: error.short_text }).catch(() => undefined);
    return;
  }
  const effective = effective_target(b, session, card_id, target);
  b.chrome.report_error(`Could not move to ${column_label(effective, session.project.columns ?? [])}: ${failure_text(error)}`, card_id);
}

function effective_target(b: WithLive, session: ProjectSession, card_id: string, target: string): string {
  return target === "development" && !b.live.record(session.id, card_id).session ? "ready" : target;
}

/** The steps of a move; a failure is thrown to the caller (the agent-edit move reports it in its own words). */
export async function move_card_steps(
  b: CardMoving,
  session: ProjectSession,
  card_id: string,
  target: string,
  actor: Actor,
  place: Place,
  reviewed?: ReviewedWork,
): Promise<void> {
  const card = find_card(session.board, card_id);
  if (!card || session.disposed) return;
  const effective = effective_target(b, session, card_id, target);
  const leaves_active = ACTIVE_COLUMNS.includes(card.column);
  const asks_work = target === "development" || (target === "ready" && card.column !== "ready");
  const was_stopped = Boolean(card.stopped);
  if (card.column === effective && place === undefined && !(asks_work && was_stopped)) return;
  const leaves_for_other = leaves_active && !ACTIVE_COLUMNS.includes(effective) && card.column !== effective;
  const phase = session_phase(b, session.id, card);
  if (leaves_for_other && phase === "working") return;
  const unsettled = effective === "approved" && reviewed ? unsettled_review_refusal(reviewed) : undefined;
  if (unsettled !== undefined) throw new Error(unsettled);

  if (actor === "you") b.chrome.clear_card_errors(card_id);
  b.chrome.set_done_refusal(undefined);

  if (effective !== card.column) {
    await arrive(b, session, card, effective, actor, leaves_active ? phase : "finished", place, reviewed);
    await clear_move_marks(b, session, card_id, card.column);
  }
  // After an arrival this writes nothing unless another change moved the cards in between.
  if (place !== undefined) await reorder_card(b, session, card_id, place, actor);
  if (asks_work && effective === "ready" && was_stopped) await b.patch_card_in(session.id, card_id, { stopped: undefined });
  await b.run_start_queue();
  if (effective === "approved") await b.run_merge_queue();
}

/**
 * Lays the fields of a change of column over the card and, with a place, stands it there in the
 * same write: the board is saved and drawn once, not first with the card at its old index.
 */
async function land_card(b: BoardAccess, session: ProjectSession, card_id: string, fields: CardPatch, place: Place): Promise<void> {
  await b.change_board(session.id, (board) => {
    const landed = patch_card(board, card_id, fields);
    return place === undefined ? landed : placed(landed, card_id, place, {});
  });
}

/** The target column's own step; the card takes its place in the write that changes its column. */
async function arrive(
  b: CardStarting & WithExtensions & WithSettleTimers,
  session: ProjectSession,
  card: Task,
  target: string,
  actor: Actor,
  phase: "working" | "starting" | "finished",
  place: Place,
  reviewed: ReviewedWork | undefined,
): Promise<void> {
  const project = session.project;
  if (target === "development") {
    await start_card(b, project, card, actor);
    const now = find_card(session.board, card.id);
    if (now && now.column !== "development") await land_card(b, session, card.id, { column: "development", ...actor_stamp(actor) }, place);
  } else if (target === "done") {
    await move_to_done(b, session, card, actor);
  } else if (target === "review") {
    const stamp = actor_stamp(actor);
    await land_card(b, session, card.id, { column: "review", reachedReviewBy: "human", reviewSince: stamp.lastActedAt, ...stamp }, place);
    run_on_arrival(b, project, card.id, "review");
  } else if (is_custom_column(target)) {
    await move_to_custom_column(b, session, card, target, actor, place);
  } else {
    await end_card_session(b, session.id, card);
    const leaves_active = ACTIVE_COLUMNS.includes(card.column);
    const fields: CardPatch = { column: target, ...actor_stamp(actor) };
    if (leaves_active && (target === "ready" || target === "backlog")) {
      fields.stopped = true;
      if (phase === "starting") {
        const now = find_card(session.board, card.id);
        fields.queued = [...(now?.queued ?? []), INTERRUPTED_TURN_MESSAGE];
      }
    }
    // Read once the session has ended, so that the tip is the branch as the agent left it.
    if (target === "approved") {
      fields.reviewedCommitByRepo = await commits_to_land(b.root, project, card, reviewed?.commits);
      fields.reviewedTreeByRepo = await reviewed_trees(b.root, project, card, fields.reviewedCommitByRepo, reviewed);
    }
    await land_card(b, session, card.id, fields, place);
  }
}

/** Marks every change of column clears; a move out of Approved also clears the merge and Done blocks and the reviewed commits. */
async function clear_move_marks(b: BoardAccess, session: ProjectSession, card_id: string, came_from: string): Promise<void> {
  const now = find_card(session.board, card_id);
  if (!now) return;
  const fields: CardPatch = {};
  if (came_from === "approved") {
    Object.assign(fields, { mergeBlocked: undefined, doneBlocked: undefined, reviewedCommitByRepo: undefined, reviewedTreeByRepo: undefined });
  }
  if (now.doneRefused !== undefined) fields.doneRefused = undefined;
  if (now.asked !== undefined || now.resumed !== undefined) Object.assign(fields, { asked: undefined, resumed: undefined });
  if (Object.keys(fields).length > 0) await b.patch_card_in(session.id, card_id, fields);
}

/** Ends the session and puts the card in the custom column (at the place, when given), then starts the column's arrival run. */
export async function move_to_custom_column(
  b: BoardAccess & WithChrome & WithExtensions & WithLive & WithSettleTimers,
  session: ProjectSession,
  card: Task,
  column: string,
  actor: Actor,
  place?: Place,
): Promise<void> {
  await end_card_session(b, session.id, card);
  const stamp = actor_stamp(actor);
  const leaves_approved =
    card.column === "approved" ? { doneBlocked: undefined, reviewedCommitByRepo: undefined, reviewedTreeByRepo: undefined } : {};
  const fields: CardPatch = { column, columnSince: stamp.lastActedAt, ...stamp, ...leaves_approved };
  await land_card(b, session, card.id, fields, place);
  run_on_arrival(b, session.project, card.id, column);
}

/** The action a column runs when a card arrives in it: Review's `reviewRuns`, a custom column's `runs`. */
export function arrival_action(project: Project, column: string) {
  const name = column === "review" ? project.reviewRuns : project.columns?.find((custom) => custom.id === column)?.runs;
  return name ? project.actions?.find((action) => action.name === name) : undefined;
}

/** Starts the column's arrival action for the card without waiting for it. */
export function run_on_arrival(b: BoardAccess & WithChrome & WithExtensions, project: Project, card_id: string, column: string): void {
  const action = arrival_action(project, column);
  const card = b.session_of(project.id) ? find_card(b.session_of(project.id)!.board, card_id) : undefined;
  if (!action || !card) return;
  b.extensions.run_arrival(project, card, action).catch((error) => {
    b.chrome.report_error(`Could not run ${action.name} on arrival: ${failure_text(error)}`, card_id);
  });
}

/** Moves the card within its column; saves only when the order of the cards changed. */
export async function reorder_card(b: BoardAccess, session: ProjectSession, card_id: string, place: string | null, actor: Actor): Promise<void> {
  await b.change_board(session.id, (board) => placed(board, card_id, place, actor_stamp(actor)));
}

/** The board with the card, the stamp laid over it, standing at the place; the board itself when the order stays. */
function placed(board: Board, card_id: string, place: string | null, stamp: CardPatch): Board {
  const card = find_card(board, card_id);
  if (!card) return board;
  const tasks = place_task(board.tasks, { ...card, ...stamp }, place);
  return same_order(tasks, board.tasks) ? board : { ...board, tasks };
}
