/** The action buttons of the project row, their params form and the project's live run. */

import { failure_text } from "../../bridge/transport";
import { PROJECT_LOG } from "../../store/paths";
import type { Action, Project } from "../../store/projects";
import { on_project_row } from "./action-model";
import type { ActionRuns } from "./action-runs";
import { asked_label, describe_project_action, last_run_class } from "./describe";
import { asks_for_params } from "./params";
import { NO_PANELS, RunPanels, type PanelState } from "./run-panels";
import { run_project_action } from "./run-project-action";
import { window_failure, type RepoRecords } from "./run-records";

export interface ProjectActionsState extends PanelState {
  /** The project the form belongs to. */
  project: string;
}

export class ProjectActions extends RunPanels<ProjectActionsState> {
  constructor(runs: ActionRuns) {
    super(runs, { ...NO_PANELS, project: "" });
  }

  private project(): Project | undefined {
    return this.runs.b.snapshot().project;
  }

  protected current_key(): string | undefined {
    return this.project()?.id;
  }

  private records_of(action: Action): RepoRecords | undefined {
    return this.runs.b.snapshot().board.ranByProjectAction?.[action.name];
  }

  runnable(): Action[] {
    return (this.project()?.actions ?? []).filter(on_project_row);
  }

  describe(action: Action, now = Date.now()): string {
    const project = this.project();
    return project ? describe_project_action(action, project, this.records_of(action), now) : "";
  }

  last_run(action: Action) {
    return last_run_class(this.records_of(action));
  }

  asked(action: Action): string {
    return asked_label(action, true);
  }

  run(action: Action): void {
    const project = this.project();
    if (!project) return;
    const typed = asks_for_params(action) ? this.snapshot().typed : {};
    this.follow_run(project.id, action, true, (log) => run_project_action(this.runs, action, log, typed)).catch((error) =>
      this.runs.b.chrome.report_error(`Could not run ${action.name}: ${failure_text(error)}`),
    );
  }

  show(): void {
    const live = this.live();
    if (!live?.window || !live.session) return;
    const reason = window_failure(this.runs.b.snapshot().board.ranByProjectAction, live.window);
    this.runs.host.show_window({ owner: PROJECT_LOG, session: live.session, window: live.window, reason });
  }

  follow(): () => void {
    const sync = () => {
      const project = this.project();
      const id = project?.id ?? "";
      if (id !== this.snapshot().project) {
        this.clear_form();
        this.update((state) => ({ ...state, project: id }));
      }
      const live = project ? this.live_of(project.id) : undefined;
      if (project && live?.pane !== undefined) this.watch_window(project.id, this.records_of(live.action));
    };
    sync();
    return this.runs.b.subscribe(sync);
  }
}
