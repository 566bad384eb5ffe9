/** Agent sessions of a project that no card of its board should have. */

import { kill_session, list_sessions } from "../../../backend/sessions";
import { exists, remove } from "../../../bridge/fs";
import type { Board, Task } from "../../../store/board-types";
import { card_file_paths } from "../../../store/paths";
import type { BoardAccess } from "../core/board-access";
import { card_id_of_session } from "../live/sessions";
import { end_card_windows } from "../moves/done";

/** Whether a card of a board should still have its agent running. */
function keeps_session(card: Task): boolean {
  return Boolean(card.started) && (card.column === "development" || card.column === "review" || Boolean(card.asked) || Boolean(card.resumed));
}

/**
 * Ends the sessions of this project that no card of its board owns, and answers their card
 * ids. Only the sessions this project started are looked at: another project may hold a card
 * of the same id (a project folder copied by hand), and its agent is none of this one's
 * business. A session whose card is not on the board is ended (and the card's files deleted)
 * only when the project still holds files of that card. Only names of the form "varnok-" and a
 * card id are card sessions; no other name is ended or used to find files. `listed`, the project's
 * sessions as just listed, spares listing them again.
 */
export async function stop_orphan_sessions(b: BoardAccess, board: Board, project_id: string, listed?: ReadonlySet<string>): Promise<string[]> {
  const cards = new Map<string, Task>(board.tasks.map((card) => [card.id, card]));
  const ended: string[] = [];
  for (const name of listed ?? (await list_sessions(project_id))) {
    const card_id = card_id_of_session(name);
    if (card_id === undefined) continue;
    const card = cards.get(card_id);
    if (card) {
      if (keeps_session(card)) continue;
      await kill_session(card_id, project_id);
      ended.push(card_id);
      continue;
    }
    const files = await card_file_paths(b.root, { project: project_id, card: card_id });
    if (!(await holds_any(files))) continue;
    await kill_session(card_id, project_id);
    await end_card_windows(card_id);
    await delete_card_files(files);
    ended.push(card_id);
  }
  return ended;
}

type CardFiles = Awaited<ReturnType<typeof card_file_paths>>;

async function holds_any(files: CardFiles): Promise<boolean> {
  const present = await Promise.all([files.events, files.hooks, files.reviews, files.work].map((path) => exists(path)));
  return present.some(Boolean);
}

async function delete_card_files(files: CardFiles): Promise<void> {
  for (const path of [files.events, files.hooks]) if (await exists(path)) await remove(path);
  for (const path of [files.reviews, files.work]) if (await exists(path)) await remove(path, { recursive: true });
}
