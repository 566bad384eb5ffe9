/** Filing a new card from the new-card form or the capture panel. */

import type { AgentKind, Task } from "../../../store/board-types";
import { actor_stamp, now_iso } from "../board-edits";
import { is_card_id } from "../card-ids";
import type { BoardAccess } from "../core/board-access";
import type { BoardState, Selection } from "../core/board-state";
import type { StartQueue } from "../core/queues";
import { select_card } from "../selection";

/** What a form produces for a card. */
export interface TaskFields {
  title: string;
  body: string;
  repos: string[];
  baseByRepo: Record<string, string>;
  branch?: string;
  targetByRepo?: Record<string, string>;
  agent: AgentKind;
  model?: string;
  ticket?: string;
  startsAfter?: string[];
}

/**
 * Appends the card to its project's board (selected there) and, when it is to start, serves
 * the start queue. `on_filed` runs between the two, so a caller can tell a failure to file
 * from a failure to start.
 */
export async function file_card(
  b: BoardAccess & BoardState & Selection & StartQueue,
  card_id: string,
  fields: TaskFields,
  start: boolean,
  on_filed?: () => void,
  project_id: string | undefined = b.open_session()?.id,
): Promise<void> {
  if (project_id === undefined) return;
  if (!is_card_id(card_id)) throw new Error(`${card_id} is not a card id.`);
  const now = now_iso();
  const card: Task = {
    id: card_id,
    title: fields.title,
    body: fields.body,
    repos: fields.repos,
    baseByRepo: fields.baseByRepo,
    ...(fields.branch ? { branch: fields.branch } : {}),
    ...(fields.targetByRepo ? { targetByRepo: fields.targetByRepo } : {}),
    agent: fields.agent,
    ...(fields.model ? { model: fields.model } : {}),
    ...(fields.ticket ? { ticket: fields.ticket } : {}),
    ...(fields.startsAfter && fields.startsAfter.length > 0 ? { startsAfter: fields.startsAfter } : {}),
    column: start ? "ready" : "backlog",
    createdAt: now,
    ...actor_stamp("you", now),
  };
  await b.change_board(project_id, (board) => ({ ...board, tasks: [...board.tasks, card], selected: card.id }));
  if (b.session_of(project_id)) await select_card(b, card.id);
  on_filed?.();
  if (start) await b.run_start_queue();
}
