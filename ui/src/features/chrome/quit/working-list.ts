/**
 * What a quit would end: the cards whose agent still works, the merge queue while it lands
 * cards, and the cards whose setup runs. Nothing is cached: every check lists the sessions,
 * reads every other project's board file and the log of each card with a live session.
 */

import { kill_session, list_sessions } from "../../../backend/sessions";
import { exists } from "../../../bridge/fs";
import type { Task } from "../../../store/board-types";
import { read_hook_state } from "../../../store/events/hooks";
import { board_file } from "../../../store/paths";
import { list_projects } from "../../../store/projects";
import { card_id_of_session } from "../../board";
import type { WindowBoard, WindowStore } from "../window-core";
import { MERGE_QUEUE_ITEM } from "./quit-texts";

/** What the quit's checks read: the board the window holds and the boards on disk. */
type WorkingWindow = WindowBoard & WindowStore;

export interface ProjectCard {
  card: Task;
  project: string;
}

/** A project's cards as its board file holds them; none without a board file. */
async function stored_cards(app: WindowStore, project: string): Promise<Task[]> {
  if (!(await exists(await board_file(app.store.root, project)))) return [];
  const { tasks } = await app.store.boards.load_board(project);
  return Array.isArray(tasks) ? tasks : [];
}

/**
 * Every card by id: the open project's board as the window holds it (as its file holds it
 * while the opening has not read it yet), then every other project's board file, in name
 * order. Without an open project its id is the empty text.
 */
export async function all_project_cards(app: WorkingWindow): Promise<Map<string, ProjectCard>> {
  const session = app.board.open_session();
  const open = session?.id ?? "";
  const open_cards = !session ? [] : session.opened ? session.board.tasks : await stored_cards(app, open);
  const cards = new Map<string, ProjectCard>();
  for (const card of open_cards) cards.set(card.id, { card, project: open });
  for (const project of await list_projects(app.store.root)) {
    if (project.id === open) continue;
    for (const card of await stored_cards(app, project.id)) cards.set(card.id, { card, project: project.id });
  }
  return cards;
}

/** The card ids of the live card sessions; other session names are never read as cards. */
export async function live_card_ids(): Promise<Set<string>> {
  const ids = (await list_sessions()).map(card_id_of_session);
  return new Set(ids.filter((id): id is string => id !== undefined));
}

/** A live session counts as working while its newest hook says so, or while it has said nothing yet. */
async function still_working(app: WindowStore, project: string, card: string): Promise<boolean> {
  const hook = await read_hook_state(app.store.root, { project, card });
  return hook === null || hook.state === "working";
}

async function working_card_titles(app: WindowStore, cards: Map<string, ProjectCard>): Promise<string[]> {
  const live = await live_card_ids();
  const titles: string[] = [];
  for (const [id, { card, project }] of cards) {
    if (live.has(id) && (await still_working(app, project, id))) titles.push(card.title);
  }
  return titles;
}

function setting_up_titles(app: WindowBoard, cards: Map<string, ProjectCard>): string[] {
  return [...cards].filter(([id, { project }]) => app.board.live.record(project, id).settingUp !== undefined).map(([, { card }]) => card.title);
}

export async function working_list(app: WorkingWindow): Promise<string[]> {
  const cards = await all_project_cards(app);
  const merging = app.board.merge_queue_running() ? [MERGE_QUEUE_ITEM] : [];
  return [...(await working_card_titles(app, cards)), ...merging, ...setting_up_titles(app, cards)];
}

/**
 * Ends the sessions of agents that are idle or gone and whose card is on a board; the others
 * end with the application. The first failure ends the step.
 */
export async function end_idle_sessions(app: WorkingWindow): Promise<void> {
  const cards = await all_project_cards(app);
  for (const id of await live_card_ids()) {
    const entry = cards.get(id);
    if (!entry) continue;
    const hook = await read_hook_state(app.store.root, { project: entry.project, card: id });
    if (hook?.state === "idle" || hook?.state === "gone") await kill_session(id);
  }
}
