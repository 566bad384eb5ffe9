/** The Ready column as the queue in front of the agents, served within the cap. */

import { failure_text } from "../../../bridge/transport";
import type { Board, Task } from "../../../store/board-types";
import type { Project } from "../../../store/projects";
import { actor_stamp } from "../board-edits";
import type { WithChrome } from "../core/board-chrome";
import type { StartCap, StartQueue } from "../core/queues";
import type { WithStore } from "../core/stores";
import type { WithUnreadableBoards } from "../core/unreadable-boards";
import { listed_projects, stored_board, type WithOtherBoards } from "../core/other-boards";
import { unfinished_waits } from "../waits";
import { start_card, type CardStarting } from "./start-card";

interface QueueBoard {
  project: Project;
  /** The board as the pass read it; the open project's cards are tested against its latest board. */
  board: Board;
  open: boolean;
}

/**
 * One pass: the open project's Ready cards first, then every other project's, each in board
 * order; a slot is looked for before every start and the pass ends when none is free.
 */
export async function start_queue_pass(b: CardStarting & WithStore & WithOtherBoards & WithUnreadableBoards & StartQueue): Promise<void> {
  const session = b.open_session();
  if (!session || session.disposed || !b.slots_free()) return;
  const boards: QueueBoard[] = [{ project: session.project, board: session.board, open: true }];
  for (const project of await listed_projects(b)) {
    if (project.id === session.id) continue;
    const board = await other_board(b, project);
    if (board) boards.push({ project, board, open: false });
  }
  for (const { project, board, open } of boards) {
    for (const card of board.tasks) {
      if (card.column !== "ready") continue;
      if (!b.slots_free()) return;
      if (b.live.record(project.id, card.id).setupFailed) continue;
      const cards = open ? ((b.session_of(project.id)?.board ?? board).tasks) : board.tasks;
      if (card.stopped || unfinished_waits(card, cards).length > 0) continue;
      await start_from_ready(b, project, card, open);
    }
  }
}

/**
 * Another project's board as stored (as last read while nothing changed), or none when it has no board file. One that cannot be
 * read is reported (once while its error stands) and passed over, so the other projects
 * and the open one are still served.
 */
async function other_board(b: WithChrome & WithStore & WithOtherBoards & WithUnreadableBoards, project: Project): Promise<Board | undefined> {
  try {
    const board = await stored_board(b, project.id);
    b.unreadable_boards.read(project.id);
    return board;
  } catch (error) {
    const text = `Could not read the board of ${project.name}: ${failure_text(error)}`;
    if (b.unreadable_boards.failed(project.id, text)) b.chrome.report_error(text);
    return undefined;
  }
}

async function start_from_ready(b: CardStarting, project: Project, listed: Task, open: boolean): Promise<void> {
  try {
    const card = (await b.card_in(project.id, listed.id)) ?? listed;
    await start_card(b, project, card, "you");
    const now = await b.card_in(project.id, card.id);
    if (now && now.column !== "development") {
      await b.patch_card_in(project.id, card.id, { column: "development", ...actor_stamp("you") });
    }
  } catch (error) {
    const where = open ? "" : ` “${listed.title}” on ${project.name}`;
    b.chrome.report_error(`Could not start${where}: ${failure_text(error)}`, listed.id);
  }
}

/**
 * Takes a new cap, saves it and serves the queue; an equal value changes nothing. Rejects
 * only when the cap could not be saved (it then stays in force, and the queue is not served).
 */
export async function set_max_concurrent(b: StartCap & StartQueue & WithStore & WithChrome, value: number): Promise<void> {
  if (value === b.cap) return;
  b.set_cap(value);
  await b.store.settings.set_max_concurrent(value);
  await b.run_start_queue().catch((error) => b.chrome.report_error(`Could not start: ${failure_text(error)}`));
}
