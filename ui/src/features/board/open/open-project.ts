/**
 * Opening a project: its board is loaded and reconciled with the machine (sessions no card
 * owns, cards whose state the machine contradicts, lines that arrived while it was closed)
 * before its logs are read live.
 */

import { list_sessions } from "../../../backend/sessions";
import { exists } from "../../../bridge/fs";
import { failure_text } from "../../../bridge/transport";
import { empty_board } from "../../../store/board";
import type { Board, Task } from "../../../store/board-types";
import { card_file_paths } from "../../../store/paths";
import type { Project } from "../../../store/projects";
import { plural } from "../../../ui/plural";
import type { AskSettling } from "../asks/settle";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { WithExtensions } from "../core/board-extensions";
import type { Selection, SessionSwitch } from "../core/board-state";
import { ProjectSession } from "../core/project-session";
import type { WithOtherBoards } from "../core/other-boards";
import type { StalenessRefresh } from "../core/queues";
import type { WithLive, WithStore, WithWorktreeLists } from "../core/stores";
import { catch_up_board } from "../events/catch-up";
import { read_card_logs, type CardLogReading } from "../events/card-logs";
import { read_project_log } from "../events/project-log";
import type { LiveTaskState } from "../live/live-record";
import { read_live_state } from "../live/read-live-state";
import { refresh_counts, refresh_other_projects } from "../polling/session-poll";
import { card_session_name } from "../live/sessions";
import { bring_back_sessions } from "../moves/done";
import { fill_ran_at } from "../ran-at";
import { stop_orphan_sessions } from "./orphan-sessions";

/** What opening a project uses of the board. */
export type ProjectOpening = CardLogReading & AskSettling & SessionSwitch & Selection & StalenessRefresh & WithOtherBoards & WithWorktreeLists;

/** The opening was overtaken by the opening of another project. */
class Overtaken extends Error {}

export async function open_project(b: ProjectOpening, project: Project): Promise<void> {
  b.chrome.clear_transient_view();
  const leaving = b.open_session();
  const session = ProjectSession.opening(project, b.store.boards.cached_board(project.id) ?? empty_board());
  b.enter(session);
  const step = () => {
    if (session.disposed) throw new Overtaken();
  };
  try {
    if (leaving && (await b.extensions.release_assistant(leaving.project))) {
      b.chrome.report_error(
        "The project assistant was mid-turn when the project changed, before its session had an id to resume. That turn is gone.",
      );
    }
    // The project being left may still be applying a read of its logs; its writes land first.
    await b.log_handlers_idle();
    step();
    await load_board(b, session).catch((error) => {
      session.fail_load(error);
      throw error;
    });
    step();
    await b.store.settings.set_active_project(project.id);
    await read_project_log(b, session);
    await refresh_other_projects(b);
    step();
    await reconcile_with_machine(b, session);
    step();
    await catch_up_board(b, session);
    step();
    b.mark_opened(session);
    read_card_logs(b, session);
    // A card filed while catching up may have set the queue going: its starts count before any agent comes back.
    await b.start_queue_idle();
    await bring_back_sessions(b, session);
    await b.run_start_queue();
    await b.run_merge_queue();
  } catch (error) {
    if (error instanceof Overtaken) return;
    b.chrome.report_error(
      `Opening ${project.name} did not finish: ${failure_text(error)}. Nothing on the board was checked against the session host, so a card in Development or Review says nothing about its session. Relaunch Varnok to read the machine again.`,
    );
  }
}

/**
 * The board from its file (as kept while a watch saw it unchanged, else read), cards that ran
 * before `ranAt` existed marked, saved without a selection where that changed it. The window's
 * selection was cleared on entering; a card picked on the board drawn meanwhile stays picked.
 */
async function load_board(b: BoardAccess & WithStore & WithOtherBoards & WithExtensions & SessionSwitch, session: ProjectSession): Promise<void> {
  const changes = b.other_boards.change_count(session.id);
  const read = b.other_boards.kept(session.id) ?? (await b.store.boards.read_board(session.id));
  const stored = read.board;
  const with_log = new Set<string>();
  for (const card of stored.tasks) {
    if (card.ranAt || (!card.started && !card.branch)) continue;
    if (await exists((await card_file_paths(b.root, { project: session.id, card: card.id })).events)) with_log.add(card.id);
  }
  const { selected: _selected, ...board } = fill_ran_at(stored, with_log).board;
  const cleaned = await b.extensions.drop_foreign_assistant_sessions(session.project, board as Board);
  if (await b.take_loaded(session, read, cleaned)) session.file_as_read = { stored: { board: session.board, version: read.version }, changes };
  session.mark_loaded();
}

/** Sessions, worktrees and hook states read from the machine; what contradicts the board is settled. */
async function reconcile_with_machine(
  b: BoardAccess & WithChrome & WithLive & WithWorktreeLists & WithStore & WithOtherBoards & StalenessRefresh,
  session: ProjectSession,
): Promise<void> {
  const { records, sessions } = await read_live_state(b.root, session.project, session.board, b.worktree_lists);
  const ended = await stop_orphan_sessions(b, session.board, session.id, sessions);
  for (const card_id of ended) if (records[card_id]) records[card_id] = { ...records[card_id], session: false };
  if (ended.length > 0) b.chrome.add_toast("Launch", `Stopped ${plural(ended.length, "session")} no card owned.`, true);
  report_never_ran_worktrees(b, session.board.tasks, records);
  b.live.replace_live(session.id, records);
  // The counts and the other projects' records take every project's sessions, not this one's alone.
  const everyone = new Set(await list_sessions());
  for (const card_id of ended) everyone.delete(card_session_name(card_id));
  await refresh_counts(b, everyone);
  b.queue_wanted = false;
  await settle_finished_cards(b, session, records);
}

function report_never_ran_worktrees(b: WithChrome, cards: readonly Task[], records: Record<string, LiveTaskState>): void {
  const stray = cards.filter((card) => !card.started && (records[card.id]?.worktreesLeft ?? 0) > 0);
  if (stray.length === 0) return;
  const titles = stray.map((card) => `“${card.title}”`).join(", ");
  b.chrome.report_error(
    `${plural(stray.length, "card")} the board says never ran still ${stray.length === 1 ? "has a worktree" : "have worktrees"}: ${titles}. Delete or reset the card to clear it.`,
  );
}

/**
 * Opens a project that was just created: its empty board is shown and saved, and its logs are
 * followed from the start. Nothing of it can be on the machine yet, so nothing is reconciled;
 * the window's error lines and toasts stay as they were.
 */
export async function open_new_project(b: CardLogReading & SessionSwitch, project: Project): Promise<void> {
  const session = new ProjectSession(project, empty_board());
  b.enter(session);
  await b.set_board(session, empty_board());
  b.mark_opened(session);
  await read_project_log(b, session);
  read_card_logs(b, session);
}

/** A started card with neither session nor worktree, in Done or merged everywhere in Approved, is finished. */
async function settle_finished_cards(b: BoardAccess, session: ProjectSession, records: Record<string, LiveTaskState>): Promise<void> {
  const finished = (card: Task) => {
    const record = records[card.id] ?? {};
    if (!card.started || record.session || (record.worktreesLeft ?? 0) > 0) return false;
    if (card.column === "done") return true;
    return card.column === "approved" && card.repos.every((repo) => card.mergeStateByRepo?.[repo] === "merged");
  };
  if (!session.board.tasks.some(finished)) return;
  await b.change_board(session.id, (board) => ({
    ...board,
    tasks: board.tasks.map((card) => {
      if (!finished(card)) return card;
      const { started: _s, doneBlocked: _d, mergeBlocked: _m, reviewedCommitByRepo: _r, reviewedTreeByRepo: _t, ...rest } = card;
      return { ...rest, column: "done" } as Task;
    }),
  }));
}
