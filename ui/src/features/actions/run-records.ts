/** The last run of each action in each repo, kept on the card or on the board for the project row. */

import type { Board, RunRecord, RunsByAction } from "../../store/board-types";
import { find_card, patch_card, type BoardAccess } from "../board";

export type RepoRecords = Record<string, RunRecord>;

/** The records of one run, the same for every repo. */
export function records_for(repos: readonly string[], record: RunRecord): RepoRecords {
  return Object.fromEntries(repos.map((repo) => [repo, { ...record }]));
}

function with_action(table: RunsByAction | undefined, name: string, records: RepoRecords): RunsByAction {
  return { ...(table ?? {}), [name]: records };
}

/** Replaces that action's records of the card (and sets `doneBlocked` when a borrowed worktree was kept). */
export async function record_card_runs(b: BoardAccess, project: string, card_id: string, name: string, records: RepoRecords, kept?: string): Promise<void> {
  await b.change_board(project, (board) => {
    const card = find_card(board, card_id);
    if (!card) return board;
    return patch_card(board, card_id, { ranByAction: with_action(card.ranByAction, name, records), ...(kept !== undefined ? { doneBlocked: kept } : {}) });
  });
}

export async function record_project_runs(b: BoardAccess, project: string, name: string, records: RepoRecords): Promise<void> {
  await b.change_board(project, (board: Board) => ({ ...board, ranByProjectAction: with_action(board.ranByProjectAction, name, records) }));
}

/** The error of the first record, over all actions and repos, that opened that window. */
export function window_failure(table: RunsByAction | undefined, window: string): string | undefined {
  for (const records of Object.values(table ?? {})) {
    for (const record of Object.values(records)) {
      if (record.window === window) return record.error;
    }
  }
  return undefined;
}

/** The records of an action that end badly, as one error line: each error and its reply, blank lines between. */
export function records_error_text(records: RepoRecords): string | undefined {
  const parts = Object.values(records)
    .filter((record) => record.error)
    .map((record) => (record.reply ? `${record.error}\n\n${record.reply}` : String(record.error)));
  return parts.length > 0 ? parts.join("\n\n") : undefined;
}

/** The first reply of a record without an error. */
export function first_reply(records: RepoRecords): string | undefined {
  return Object.values(records).find((record) => !record.error && record.reply)?.reply;
}
