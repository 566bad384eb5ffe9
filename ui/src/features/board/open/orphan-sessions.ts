/** Agent sessions on the machine that no card of any board should have. */

import { kill_session, list_sessions } from "../../../backend/sessions";
import { exists, remove } from "../../../bridge/fs";
import type { Board, Task } from "../../../store/board-types";
import { card_file_paths } from "../../../store/paths";
import { scan_projects } from "../../../store/projects";
import type { BoardController } from "../controller/board-controller";
import { card_id_of_session } from "../live/sessions";
import { end_card_windows } from "../moves/done";

/** Whether a card of a board should still have its agent running. */
function keeps_session(card: Task): boolean {
  return Boolean(card.started) && (card.column === "development" || card.column === "review" || Boolean(card.asked) || Boolean(card.resumed));
}

/**
 * Ends the sessions that no card owns and answers their card ids. A session whose card is on
 * no board is ended (and the card's files deleted) only when some project still holds files
 * of that card; one that no project knows at all is left running. Only names of the form
 * "varnok-" and a card id are card sessions; no other name is ended or used to find files.
 */
export async function stop_orphan_sessions(b: BoardController, board: Board, project_id: string): Promise<string[]> {
  const scan = await scan_projects(b.root);
  const cards = new Map<string, Task>(board.tasks.map((card) => [card.id, card]));
  let every_board_read = scan.broken.length === 0;
  for (const project of scan.projects) {
    if (project.id === project_id) continue;
    try {
      for (const card of (await b.store.boards.load_board(project.id)).tasks) if (!cards.has(card.id)) cards.set(card.id, card);
    } catch {
      every_board_read = false;
    }
  }
  const project_ids = [...scan.projects.map((project) => project.id), ...scan.broken.map((broken) => broken.id)];
  const ended: string[] = [];
  for (const name of await list_sessions()) {
    const card_id = card_id_of_session(name);
    if (card_id === undefined) continue;
    const card = cards.get(card_id);
    if (card) {
      if (keeps_session(card)) continue;
      await kill_session(card_id);
      ended.push(card_id);
      continue;
    }
    // A board that could not be read may hold the card: nothing of it is touched then.
    if (!every_board_read) continue;
    const holders = await projects_holding_files(b, project_ids, card_id);
    if (holders.length === 0) continue;
    await kill_session(card_id);
    await end_card_windows(card_id);
    for (const files of holders) await delete_card_files(files);
    ended.push(card_id);
  }
  return ended;
}

type CardFiles = Awaited<ReturnType<typeof card_file_paths>>;

async function projects_holding_files(b: BoardController, project_ids: readonly string[], card_id: string): Promise<CardFiles[]> {
  const holders: CardFiles[] = [];
  for (const project of project_ids) {
    const files = await card_file_paths(b.root, { project, card: card_id });
    const present = await Promise.all([files.events, files.hooks, files.reviews, files.work].map((path) => exists(path)));
    if (present.some(Boolean)) holders.push(files);
  }
  return holders;
}

async function delete_card_files(files: CardFiles): Promise<void> {
  for (const path of [files.events, files.hooks]) if (await exists(path)) await remove(path);
  for (const path of [files.reviews, files.work]) if (await exists(path)) await remove(path, { recursive: true });
}
