/** A card that an agent or the project assistant filed with a "create" line. */

import type { Actor, Task } from "../../../store/board-types";
import type { JsonObject } from "../../../store/json";
import type { Project } from "../../../store/projects";
import { find_card } from "../board-edits";
import { is_card_id } from "../card-ids";
import type { BoardAccess } from "../core/board-access";
import type { BoardState } from "../core/board-state";
import type { ProjectSession } from "../core/project-session";
import type { StartQueue } from "../core/queues";
import type { WithStore } from "../core/stores";
import { choose_bases } from "../filing/choose-bases";
import { BranchNameRefused } from "../branch-names";
import { RefusedLine } from "./refused-line";

function text_of(value: unknown): string | undefined {
  return typeof value === "string" ? value : undefined;
}

function texts_of(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((item): item is string => typeof item === "string") : [];
}

/**
 * Another project whose board holds a card of that id: card ids name sessions, logs and
 * folders, so one filed twice would share them. A board that cannot be read is passed over.
 */
async function project_holding_card(b: BoardState & WithStore, project_id: string, card_id: string): Promise<Project | undefined> {
  for (const other of b.snapshot().projects) {
    if (other.id === project_id) continue;
    const board = await b.store.boards.load_board(other.id).catch(() => undefined);
    if (board && find_card(board, card_id)) return other;
  }
  return undefined;
}

/** Files the card at the bottom of its column (Ready when it is to start) and serves the start queue. */
export async function file_created_card(
  b: BoardAccess & BoardState & WithStore & StartQueue,
  session: ProjectSession,
  event: JsonObject,
  at: number,
  actor: Actor,
): Promise<void> {
  const id = event.id;
  if (!is_card_id(id)) throw new RefusedLine(`${String(id)} is not a card id, so no card was filed.`);
  if (session.disposed || find_card(session.board, id)) return;
  const holder = await project_holding_card(b, session.id, id);
  if (holder) throw new RefusedLine(`${id} is a card of the project ${holder.name}, so no card was filed.`);
  const project = session.project;
  const repos = texts_of(event.repos);
  const ticket = text_of(event.ticket)?.trim() || undefined;
  const waits = texts_of(event.startsAfter);
  const waited = waits.map((wait) => find_card(session.board, wait)).filter((card): card is Task => card !== undefined);
  let chosen;
  try {
    chosen = await choose_bases(project.repos, repos, project.ticketBranch, ticket, text_of(event.base), waited);
  } catch (error) {
    if (error instanceof BranchNameRefused) throw new RefusedLine(error.message);
    throw error;
  }
  const when = new Date(at * 1000).toISOString();
  const card: Task = {
    id,
    title: text_of(event.title) ?? "",
    body: text_of(event.body) ?? "",
    repos,
    ...(ticket ? { ticket } : {}),
    ...(waits.length > 0 ? { startsAfter: waits } : {}),
    baseByRepo: chosen.baseByRepo,
    ...(chosen.targetByRepo ? { targetByRepo: chosen.targetByRepo } : {}),
    column: event.start === true ? "ready" : "backlog",
    createdAt: when,
    lastActedAt: when,
    lastActor: actor,
  };
  let filed = false;
  await b.change_board(session.id, (board) => {
    if (find_card(board, id)) return board;
    filed = true;
    return { ...board, tasks: [...board.tasks, card] };
  });
  // Starting cards can take minutes (worktrees, setup lines); the log's other lines do not wait for it.
  if (filed) b.serve_start_queue();
}
