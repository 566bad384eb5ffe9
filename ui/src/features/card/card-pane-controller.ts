/**
 * What the main window keeps for its card pane: the tab shown, a run's window shown in the
 * Terminal tab, the card editor's report and the edits in progress of the file view. None of
 * it is saved.
 */

import { home_directory } from "../../bridge/path";
import type { Task } from "../../store/board-types";
import { Controller } from "../../ui/controller";
import type { BoardState, ReviewedWork, WithLive } from "../board";
import type { EditBuffer } from "../review";
import { RolloutSessions } from "../transcript";
import { default_tab, type PaneTab } from "./pane-tabs";

/** A command window an action's "Show the terminal" asked for. */
export interface ShownWindow {
  /** The session label of the run: the card's session, or "varnok-actions" for a project-level run. */
  session: string;
  window: string;
  /** The run belongs to the project, not to the selected card. */
  project_level: boolean;
}

export interface CardPaneState {
  tab: PaneTab;
  shown: ShownWindow | undefined;
  /** The card menu is open. */
  menu_open: boolean;
  /** The card editor reports the required fields complete. */
  editor_complete: boolean;
  /** This machine's home folder, shown as "~" in paths; undefined until read. */
  home: string | undefined;
  /** A card Shift-clicked on the board while the composer had the focus, until the composer takes it. */
  referenced: string | undefined;
}

export class CardPaneController extends Controller<CardPaneState> {
  /** Edits in progress, by "<card id>:<repo name>:<file path>"; they live as long as the window. */
  readonly edit_buffers = new Map<string, EditBuffer>();
  /** The session folders of Codex rollout files, read once per file for the window's life. */
  readonly rollouts = new RolloutSessions();
  /** What each card's latest diff was read from, by "<project id>:<card id>". */
  private readonly reviewed = new Map<string, Promise<ReviewedWork>>();
  private save_editor: (() => Promise<void>) | undefined;
  private composer_focused = false;

  constructor() {
    super({ tab: "task", shown: undefined, menu_open: false, editor_complete: true, home: undefined, referenced: undefined });
  }

  /**
   * Keeps the pane in step with the board: selecting a card shows its default tab and hides a
   * run's window, opening a project hides it too, and while the same card stays selected a
   * change of its default tab (a column change, a first run) switches to the new default.
   */
  follow(board: BoardState & WithLive): () => void {
    home_directory().then(
      (home) => this.update((state) => ({ ...state, home })),
      () => undefined,
    );
    let project: string | undefined;
    let selected: string | undefined;
    let default_now: PaneTab | undefined;
    const follow = () => {
      const snapshot = board.snapshot();
      if (snapshot.project?.id !== project) {
        project = snapshot.project?.id;
        this.leave_window();
      }
      const card = snapshot.board.tasks.find((known: Task) => known.id === snapshot.selected);
      if (snapshot.selected !== selected) {
        selected = snapshot.selected;
        default_now = card && default_tab(card, false);
        if (card) this.on_select(default_tab(card, project !== undefined && board.live.record(project, card.id).sub === "working"));
        return;
      }
      const next_default = card && default_tab(card, false);
      if (next_default !== default_now) {
        default_now = next_default;
        if (next_default) this.set_tab(next_default);
      }
    };
    follow();
    return board.subscribe(follow);
  }

  private on_select(tab: PaneTab): void {
    this.save_editor = undefined;
    this.update((state) => ({ ...state, tab, shown: undefined, menu_open: false, editor_complete: true }));
  }

  set_tab(tab: PaneTab): void {
    this.update((state) => (state.tab === tab ? state : { ...state, tab }));
  }

  /** An action's "Show the terminal": the Terminal tab shows the run's window. */
  show_run_window(shown: ShownWindow): void {
    this.update((state) => ({ ...state, shown, tab: "terminal" }));
  }

  /** "Back to the agent": the Terminal tab shows the card's session again. */
  leave_window(): void {
    this.update((state) => (state.shown === undefined ? state : { ...state, shown: undefined }));
  }

  toggle_menu(): void {
    this.update((state) => ({ ...state, menu_open: !state.menu_open }));
  }

  close_menu(): void {
    this.update((state) => (state.menu_open ? { ...state, menu_open: false } : state));
  }

  set_composer_focus(focused: boolean): void {
    this.composer_focused = focused;
    if (!focused) this.reference_taken();
  }

  /** A Shift-clicked card: the composer takes it while it has the focus. Answers whether it did. */
  take_reference(card_id: string): boolean {
    if (!this.composer_focused) return false;
    this.update((state) => ({ ...state, referenced: card_id }));
    return true;
  }

  reference_taken(): void {
    this.update((state) => (state.referenced === undefined ? state : { ...state, referenced: undefined }));
  }

  /** The card editor tells whether its required fields are complete and how to save its pending changes. */
  report_editor(complete: boolean, save: () => Promise<void>): void {
    this.save_editor = save;
    this.update((state) => (state.editor_complete === complete ? state : { ...state, editor_complete: complete }));
  }

  /** The Files tab read the card's diff from these commits and worktree trees, one per repo (the trees may still be named). */
  note_reviewed(project: string, card: string, work: Promise<ReviewedWork>): void {
    this.reviewed.set(`${project}:${card}`, work);
  }

  /** What Approve records: what the card's diff was last read from, when the Files tab read it. */
  reviewed_work(project: string, card: string): Promise<ReviewedWork> | undefined {
    return this.reviewed.get(`${project}:${card}`);
  }

  /** Saves the card editor's pending changes (the Start button does so before it moves the card). */
  async save_editor_changes(): Promise<void> {
    await this.save_editor?.();
  }
}
