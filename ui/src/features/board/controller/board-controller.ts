import { failure_text } from "../../../bridge/transport";
import type { AppStore } from "../../../store/app-store";
import { empty_board, type StoredBoard } from "../../../store/board";
import { same_json } from "../../../store/board-file-merge";
import type { Board, Task } from "../../../store/board-types";
import { kept_cards } from "../../../store/kept-cards";
import type { Project } from "../../../store/projects";
import type { StateRoot } from "../../../store/root";
import { SingleFlight } from "../../../store/single-flight";
import { Controller } from "../../../ui/controller";
import { find_card, patch_card, type CardPatch } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { BoardChrome, WithChrome } from "../core/board-chrome";
import { board_alone, type BoardExtensions, type WithExtensions } from "../core/board-extensions";
import type { BoardSnapshot, BoardState, BranchMarks, Selection, SessionSwitch } from "../core/board-state";
import { CardStarts, type WithCardStarts } from "../core/card-starts";
import { Outbox, type WithOutbox } from "../core/outbox";
import type { ProjectSession } from "../core/project-session";
import type { MergeQueue, MergeQueueRun, StalenessRefresh, StartCap, StartQueue } from "../core/queues";
import { SettleTimers, type WithSettleTimers } from "../core/settle-timers";
import { SelectionSave } from "../core/selection-save";
import { OtherBoards } from "../core/other-boards";
import type { LogReading, WithLive, WithStore, WithWorktreeLists } from "../core/stores";
import { TurnGrants, type WithTurnGrants } from "../core/turn-grants";
import { UnreadableBoards, type WithUnreadableBoards } from "../core/unreadable-boards";
import { EventChain } from "../events/event-chain";
import { refresh_staleness } from "../landing/staleness";
import { LiveStore } from "../live/live-store";
import { WorktreeLists } from "../live/worktree-lists";
import { run_merge_queue } from "../merge/merge-queue";
import { start_queue_pass } from "../start/start-queue";
import { report_clashes } from "./write-clashes";

/** The cap on running agents until the settings have been read. */
const INITIAL_CAP = 3;

/**
 * The board of the main window: the open project and its board in memory, the live state of
 * every project's cards, the start queue and the one chain of event-log operations. It is
 * the only writer of the open board: every change is built from the latest board at the
 * moment of writing and saved on the data layer's single chain of board writes. Boards of
 * projects that are not open are changed in one load-change-save step of that chain. It
 * implements the roles of core/ that the operations take, and runs the queues made of them.
 */
export class BoardController
  extends Controller<BoardSnapshot>
  implements
    BoardAccess,
    BoardState,
    Selection,
    BranchMarks,
    SessionSwitch,
    StartQueue,
    StartCap,
    MergeQueue,
    MergeQueueRun,
    StalenessRefresh,
    WithChrome,
    WithExtensions,
    WithStore,
    WithLive,
    WithWorktreeLists,
    LogReading,
    WithCardStarts,
    WithOutbox,
    WithTurnGrants,
    WithSettleTimers,
    WithUnreadableBoards
{
  readonly live = new LiveStore();
  readonly worktree_lists = new WorktreeLists();
  readonly events = new EventChain();
  readonly cards_starting = new CardStarts();
  readonly unreadable_boards = new UnreadableBoards();
  readonly turn_grants = new TurnGrants();
  readonly outbox = new Outbox();
  readonly settle_timers = new SettleTimers();
  readonly selection_save = new SelectionSave();
  readonly other_boards = new OtherBoards();
  extensions: BoardExtensions = board_alone();
  queue_wanted = false;
  private readonly staleness = new SingleFlight(() => refresh_staleness(this));
  private session: ProjectSession | undefined;
  private readonly start_queue = new SingleFlight(() => start_queue_pass(this));

  constructor(
    readonly store: AppStore,
    readonly chrome: BoardChrome,
  ) {
    super({
      project: undefined,
      projects: [],
      board: empty_board(),
      opened: false,
      selected: undefined,
      rest: [],
      cap: INITIAL_CAP,
      merge_queue_running: false,
      merge_rows_open: undefined,
      taken_over: false,
      settle_stamp: 0,
    });
    store.boards.on_clashes = (project, clashes, board) => report_clashes(chrome, project === this.session?.id, clashes, board);
  }

  get root(): StateRoot {
    return this.store.root;
  }

  /** The open project's session, or none. */
  open_session(): ProjectSession | undefined {
    return this.session;
  }

  /** The session of that project when it is the open one. */
  session_of(project_id: string): ProjectSession | undefined {
    const session = this.session;
    return session && !session.disposed && session.id === project_id ? session : undefined;
  }

  /**
   * The open session of that project once its board is read from its file (a change made while
   * it opens waits for that); none when the project is not open, or was left while waiting.
   */
  private async loaded_session_of(project_id: string): Promise<ProjectSession | undefined> {
    const session = this.session_of(project_id);
    if (!session || session.is_loaded) return session;
    await session.until_loaded().catch((error) => {
      if (!session.disposed) throw error;
    });
    return this.session_of(project_id);
  }

  /** Makes a new session the open one; the one it replaces is disposed first. */
  enter(session: ProjectSession): void {
    this.keep_left_board();
    this.session?.dispose();
    this.session = session;
    session.held.connect(this.store.boards, (board) => {
      if (this.session === session) this.update((state) => ({ ...state, board }));
    });
    this.update((state) => ({ ...state, project: session.project, board: session.board, opened: false, selected: undefined, rest: [] }));
  }

  /** Closes the open project without opening another: the window then has no project. */
  leave(): void {
    this.keep_left_board();
    this.session?.dispose();
    this.session = undefined;
    this.update((state) => ({ ...state, project: undefined, board: empty_board(), opened: false, selected: undefined, rest: [] }));
  }

  /** The board of the project being left, as its file still holds it when the window wrote nothing to it: no read needs it again. */
  private keep_left_board(): void {
    const read = this.session?.file_as_read;
    if (read) this.other_boards.keep_read(this.session!.id, read.stored, read.changes);
  }

  /** Shows a board at once, before the opening has read the file (the one cached from this run). */
  show_board(board: Board): void {
    this.update((state) => ({ ...state, board }));
  }

  async take_loaded(session: ProjectSession, read: StoredBoard, board: Board): Promise<boolean> {
    const shown = kept_cards(session.board, board);
    // A project without a board file gets one.
    if (read.version === "" || !same_json(board, read.board)) {
      session.held.reload(read);
      await this.set_board(session, shown);
      return false;
    }
    session.held.reload({ ...read, board: shown });
    if (this.session === session && this.snapshot().board !== shown) this.update((state) => ({ ...state, board: shown }));
    return true;
  }

  mark_opened(session: ProjectSession): void {
    if (this.session !== session || session.disposed) return;
    session.opened = true;
    this.update((state) => ({ ...state, opened: true }));
  }

  set_projects(projects: readonly Project[]): void {
    this.update((state) => ({ ...state, projects }));
  }

  /** A project's record as this window knows it. */
  project_named(project_id: string): Project | undefined {
    if (this.session?.id === project_id) return this.session.project;
    return this.snapshot().projects.find((project) => project.id === project_id);
  }

  /** Takes a changed record of the open project (a rename, new repos). */
  replace_project(project: Project): void {
    if (this.session?.id === project.id) this.session.project = project;
    this.update((state) => ({
      ...state,
      project: state.project?.id === project.id ? project : state.project,
      projects: state.projects.map((known) => (known.id === project.id ? project : known)),
    }));
  }

  // Board primitives.

  /**
   * Makes the board the open project's latest at once, redraws, and saves it: the change from
   * the board before goes into the file as it is then. When the save fails, the change is taken
   * back (the board redraws without it) and the failure is this call's.
   */
  set_board(session: ProjectSession, board: Board): Promise<void> {
    if (session.disposed) return Promise.reject(new Error(`${session.project.name} is no longer open.`));
    session.file_as_read = undefined;
    const saved = session.held.change(board);
    if (this.session === session) this.update((state) => ({ ...state, board }));
    return saved;
  }

  /** The latest board when the project is open, else the board as stored. */
  async board_of(project_id: string): Promise<Board> {
    const session = await this.loaded_session_of(project_id);
    return session ? session.board : this.store.boards.load_board(project_id);
  }

  /**
   * Changes a project's board from its latest version: in memory and saved for the open
   * project, in one load-change-save step for another. Answers the board written.
   */
  async change_board(project_id: string, change: (board: Board) => Board): Promise<Board> {
    const session = await this.loaded_session_of(project_id);
    if (!session) {
      try {
        return await this.store.boards.update_board(project_id, change);
      } finally {
        this.other_boards.changed([project_id]);
      }
    }
    const board = change(session.board);
    if (board !== session.board) await this.set_board(session, board);
    return board;
  }

  /** Replaces a card's fields on its project's latest board and saves it. */
  patch_card_in(project_id: string, card_id: string, fields: CardPatch): Promise<Board> {
    return this.change_board(project_id, (board) => patch_card(board, card_id, fields));
  }

  /** The card as its project's latest board holds it now. */
  async card_in(project_id: string, card_id: string): Promise<Task | undefined> {
    return find_card(await this.board_of(project_id), card_id);
  }

  // The selection.

  set_selection_state(selected: string | undefined, rest: readonly string[]): void {
    this.update((state) => (state.selected === selected && same_ids(state.rest, rest) ? state : { ...state, selected, rest }));
  }

  // Handlers of log lines in flight.

  private readonly log_handlers = new Set<Promise<unknown>>();

  /** Remembers a handler of log lines until it ends. */
  track_log_handler(run: Promise<unknown>): void {
    const settled = run.catch(() => undefined).finally(() => this.log_handlers.delete(settled));
    this.log_handlers.add(settled);
  }

  /** Resolves once every handler of log lines started so far has ended. */
  async log_handlers_idle(): Promise<void> {
    await Promise.all([...this.log_handlers]);
  }

  // The cap and the start queue.

  get cap(): number {
    return this.snapshot().cap;
  }

  set_cap(cap: number): void {
    this.update((state) => ({ ...state, cap }));
  }

  /** Whether another agent may start now. */
  slots_free(): boolean {
    return this.live.snapshot().running < this.cap;
  }

  /** Asks for a pass of the start queue; settles when the queue is idle again. */
  run_start_queue(): Promise<void> {
    return this.start_queue.run();
  }

  /** Resolves once the start queue is idle, without asking for a pass. */
  start_queue_idle(): Promise<void> {
    return this.start_queue.idle();
  }

  /** Asks for a staleness refresh; settles when none runs. */
  run_staleness_refresh(): Promise<void> {
    return this.staleness.run();
  }

  // The merge queue.

  merge_queue_running(): boolean {
    return this.snapshot().merge_queue_running;
  }

  set_merge_queue_running(running: boolean): void {
    this.update((state) => ({ ...state, merge_queue_running: running }));
  }

  /** Lands the open project's Approved cards; returns at once while a run is going. */
  run_merge_queue(): Promise<void> {
    return run_merge_queue(this);
  }

  // What the card tiles and the card pane show of merging and branches.

  /** Opens the card's merge rows (closing another card's), or closes them when they are open. */
  toggle_merge_rows(card_id: string): void {
    this.update((state) => ({ ...state, merge_rows_open: state.merge_rows_open === card_id ? undefined : card_id }));
  }

  set_taken_over(taken_over: boolean): void {
    this.update((state) => ({ ...state, taken_over }));
  }

  bump_settle_stamp(): void {
    this.update((state) => ({ ...state, settle_stamp: state.settle_stamp + 1 }));
  }

  /** Asks for a pass without waiting for it; a failure of the pass itself is shown. */
  serve_start_queue(): void {
    this.run_start_queue().catch((error) => this.chrome.report_error(`Could not start: ${failure_text(error)}`));
  }
}

function same_ids(a: readonly string[], b: readonly string[]): boolean {
  return a.length === b.length && a.every((id, index) => id === b[index]);
}
