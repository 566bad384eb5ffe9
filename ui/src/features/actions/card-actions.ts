/**
 * The action buttons of the selected card: which actions it offers, the params form, and the
 * live run of every card (runs on arrival go on whether or not their card is selected).
 */

import { failure_text } from "../../bridge/transport";
import type { Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { find_card, repos_of } from "../board";
import { action_available, action_shown_in } from "./action-model";
import type { ActionRuns } from "./action-runs";
import { availability_facts, borrows, branch_facts, NO_BRANCH_FACTS, type BranchFacts } from "./availability";
import { card_run_branch, type RunBranch } from "./branch-facts";
import { asked_label, describe_card_action } from "./describe";
import { asks_for_params, type Typed } from "./params";
import { NO_PANELS, RunPanels, type PanelState } from "./run-panels";
import { run_card_action } from "./run-card-action";
import { window_failure, type RepoRecords } from "./run-records";

export interface CardActionsState extends PanelState {
  /** The selected card the branch facts were read for ("id column branch started"). */
  facts_key: string;
  branches: BranchFacts;
  /** The run branch of the selected card's first repo, when it borrows. */
  run_branch: RunBranch | undefined;
}

function selection_key(card: Task | undefined): string {
  return card ? [card.id, card.column, card.branch ?? "", card.started ? "started" : ""].join(" ") : "";
}

export class CardActions extends RunPanels<CardActionsState> {
  constructor(runs: ActionRuns) {
    super(runs, { ...NO_PANELS, facts_key: "", branches: NO_BRANCH_FACTS, run_branch: undefined });
  }

  private project(): Project | undefined {
    return this.runs.b.snapshot().project;
  }

  selected(): Task | undefined {
    const { board, selected } = this.runs.b.snapshot();
    return selected ? find_card(board, selected) : undefined;
  }

  protected current_key(): string | undefined {
    return this.selected()?.id;
  }

  /** The actions the card offers, in the project's order. */
  runnable(card: Task | undefined = this.selected()): Action[] {
    const project = this.project();
    if (!project || !card) return [];
    const branches = this.snapshot().facts_key === selection_key(card) ? this.snapshot().branches : NO_BRANCH_FACTS;
    return (project.actions ?? []).filter(
      (action) => action_shown_in(action, card.column) && action_available(action, availability_facts(project, card, action, branches)),
    );
  }

  /** Card id → the action of its live run that is still running. */
  running(): Record<string, string> {
    const running: Record<string, string> = {};
    for (const [card, live] of Object.entries(this.snapshot().live)) if (live.state === "running") running[card] = live.action.name;
    return running;
  }

  describe(action: Action): string {
    const card = this.selected();
    const project = this.project();
    if (!card || !project) return "";
    return describe_card_action(action, card, project, this.snapshot().run_branch, borrows(card));
  }

  asked(action: Action): string {
    return asked_label(action, false);
  }

  run(action: Action): void {
    const card = this.selected();
    if (!card) return;
    const typed = asks_for_params(action) ? this.snapshot().typed : {};
    this.run_on(card, action, typed).catch((error) => this.runs.b.chrome.report_error(`Could not run ${action.name}: ${failure_text(error)}`, card.id));
  }

  run_on(card: Task, action: Action, typed: Typed = {}): Promise<RepoRecords> {
    const selected = this.selected()?.id === card.id;
    return this.follow_run(card.id, action, selected, (log) => run_card_action(this.runs, card, action, log, typed));
  }

  show(): void {
    const card = this.selected();
    const live = this.live();
    if (!card || !live?.window || !live.session) return;
    this.runs.host.show_window({ owner: card.id, session: live.session, window: live.window, reason: window_failure(card.ranByAction, live.window) });
  }

  /** Keeps the form, the branch facts and the live runs' windows in step with the board; answers how to stop. */
  follow(): () => void {
    const sync = () => {
      const card = this.selected();
      const key = selection_key(card);
      if (key !== this.snapshot().facts_key) this.selection_changed(key, card);
      const board = this.runs.b.snapshot().board;
      for (const [id, live] of Object.entries(this.snapshot().live)) {
        if (live.pane !== undefined) this.watch_window(id, find_card(board, id)?.ranByAction?.[live.action.name]);
      }
    };
    sync();
    return this.runs.b.subscribe(sync);
  }

  private selection_changed(key: string, card: Task | undefined): void {
    this.clear_form();
    this.update((state) => ({ ...state, facts_key: key, branches: NO_BRANCH_FACTS, run_branch: undefined }));
    const project = this.project();
    if (!card || !project || !borrows(card)) return;
    const first = repos_of(project, card, card.repos.slice(0, 1))[0];
    void Promise.all([branch_facts(project, card), first ? card_run_branch(first, card) : undefined])
      .then(([branches, run_branch]) => {
        // A lookup that ends after the selection moved on is dropped.
        this.update((state) => (state.facts_key === key ? { ...state, branches, run_branch } : state));
      })
      .catch(() => undefined);
  }
}
