/**
 * What the card head's and the project row's action controllers share: the action whose
 * params form is open, the values typed there, and the live run of each card or project,
 * which follows its run line by line and then its window until that ends.
 */

import type { Action } from "../../store/projects";
import type { BoardState } from "../board";
import { Controller } from "../../ui/controller";
import type { ActionRuns } from "./action-runs";
import { kill_run_window } from "./command-run";
import { ended_run, started_run, window_closed, window_killed, type LiveRun } from "./live-run";
import { asks_for_params, initial_typed, type Typed } from "./params";
import type { RunLog } from "./run-log";
import type { RepoRecords } from "./run-records";

export interface PanelState {
  /** The action whose params form is open. */
  arming: Action | undefined;
  typed: Readonly<Record<string, string>>;
  /** The live run of each card (or project), by its id. */
  live: Readonly<Record<string, LiveRun>>;
  counter: number;
}

export const NO_PANELS: PanelState = { arming: undefined, typed: {}, live: {}, counter: 0 };

export abstract class RunPanels<S extends PanelState> extends Controller<S> {
  protected constructor(
    protected readonly runs: ActionRuns,
    state: S,
  ) {
    super(state);
  }

  /** The board whose cards and records the runs follow. */
  get board(): BoardState {
    return this.runs.b;
  }

  /** The id of the card (or project) the buttons act on now: runs, forms and live runs are kept under it. */
  protected abstract current_key(): string | undefined;

  /** Starts the action on the current card or project, with what the form holds when it asks for params. */
  abstract run(action: Action): void;

  /** The label of the form's run button for the action. */
  abstract asked(action: Action): string;

  /** Shows the live run's window. */
  abstract show(): void;

  /** The live run of the current card or project, if any. */
  live(): LiveRun | undefined {
    const key = this.current_key();
    return key === undefined ? undefined : this.live_of(key);
  }

  /** Opens the params form, filled with the defaults; the live run shown there makes room for it. */
  arm(action: Action): void {
    const key = this.current_key();
    if (key === undefined) return;
    this.update((state) => ({ ...state, arming: action, typed: initial_typed(action), live: without(state.live, key) }));
  }

  /** A button press: an action with params opens the form, any other runs at once. */
  press(action: Action): void {
    if (asks_for_params(action)) this.arm(action);
    else this.run(action);
  }

  type(name: string, text: string): void {
    this.update((state) => ({ ...state, typed: { ...state.typed, [name]: text } }));
  }

  disarm(): void {
    this.update((state) => (state.arming ? { ...state, arming: undefined } : state));
  }

  protected clear_form(): void {
    this.update((state) => ({ ...state, arming: undefined, typed: {} }));
  }

  protected live_of(key: string): LiveRun | undefined {
    const live = this.snapshot().live;
    return Object.hasOwn(live, key) ? live[key] : undefined;
  }

  private change_live(key: string, id: number | undefined, change: (run: LiveRun) => LiveRun | undefined): void {
    this.update((state) => {
      const run = Object.hasOwn(state.live, key) ? state.live[key] : undefined;
      if (!run || (id !== undefined && run.id !== id)) return state;
      const next = change(run);
      return next === undefined || next === run ? state : { ...state, live: { ...state.live, [key]: next } };
    });
  }

  /**
   * Starts a live run under the key (it replaces an earlier one, whose later lines and end are
   * dropped) and follows the run until it ends; a run that throws ends failed and rejects.
   */
  protected async follow_run(key: string, action: Action, disarm: boolean, run: (log: RunLog) => Promise<RepoRecords>): Promise<RepoRecords> {
    const id = this.snapshot().counter + 1;
    this.update((state) => ({
      ...state,
      counter: id,
      ...(disarm ? { arming: undefined } : {}),
      live: { ...state.live, [key]: started_run(id, action, Date.now()) },
    }));
    const log: RunLog = {
      say: (line) => this.change_live(key, id, (live) => ({ ...live, lines: [...live.lines, line] })),
      hold: (stop) => this.change_live(key, id, (live) => ({ ...live, stop })),
    };
    let records: RepoRecords | undefined;
    try {
      records = await run(log);
      return records;
    } finally {
      this.change_live(key, id, (live) => ended_run(live, records, Date.now()));
    }
  }

  /** After a change of the records: a live run whose window's end was handled ends. */
  protected watch_window(key: string, records: RepoRecords | undefined): void {
    this.change_live(key, undefined, (live) => window_closed(live, records, Date.now()));
  }

  stop(): void {
    this.live()?.stop?.();
  }

  dismiss(): void {
    const key = this.current_key();
    if (key === undefined) return;
    this.update((state) => (Object.hasOwn(state.live, key) ? { ...state, live: without(state.live, key) } : state));
  }

  async kill_window(): Promise<void> {
    const key = this.current_key();
    const live = this.live();
    if (key === undefined || !live?.window || !live.session) return;
    await kill_run_window(live.session, live.window);
    this.change_live(key, live.id, (run) => window_killed(run, Date.now()));
  }
}

function without(live: Readonly<Record<string, LiveRun>>, key: string): Record<string, LiveRun> {
  const { [key]: _gone, ...rest } = live;
  return rest;
}

export type { Typed };
