/**
 * The main window's side of the capture panel: what a press of the shortcut opens, what the
 * panel is told to show, and the cards it sends, checked and filed on their project's board.
 * The panel's page speaks to this window only through the panel events.
 */

import { panel_close, panel_open, window_show, type PanelSize } from "../../backend/desktop";
import { emit_panel_event, on_panel_event, type PanelOpenState } from "../../backend/panel-events";
import { failure_text } from "../../bridge/transport";
import type { AgentKind } from "../../store/board-types";
import { new_id } from "../../store/ids";
import { file_card, type BoardAccess, type BoardState, type Selection, type StartQueue } from "../board";
import { check_file_request, checked_size } from "./file-request";
import { open_state, panel_mode, type PanelMode } from "./opening";

/** What the glue needs of the main window. */
export interface CaptureHost {
  readonly board: BoardAccess & BoardState & Selection & StartQueue;
  report_error(text: string, card?: string): void;
  preferred_agent(): AgentKind;
  /** The open project's local branches by repo. */
  branches(): Readonly<Record<string, readonly string[]>>;
  /** The size to open the panel with: the one the person last gave it. */
  saved_size(): PanelSize | null;
  /** Keeps the size for later openings and stores it; rejects when storing failed. */
  remember_size(size: PanelSize): Promise<void>;
  /** The models Codex lists (asked once per window). */
  codex_models(): Promise<string[]>;
}

export class CaptureGlue {
  /** From the panel's ready until its gone (or "Open the board"). */
  private panel_up = false;
  private last_mode: PanelMode = "panel";
  private codex_models: readonly string[] | undefined;

  constructor(private readonly host: CaptureHost) {}

  /** Listens to the panel's events; answers how to stop. */
  listen(): () => void {
    const stops = [
      on_panel_event("varnok://panel-ready", () => {
        this.panel_up = true;
        this.send_open_state(undefined);
      }),
      on_panel_event("varnok://panel-gone", () => {
        this.panel_up = false;
      }),
      on_panel_event("varnok://panel-project", (id) => this.send_open_state(typeof id === "string" ? id : undefined)),
      on_panel_event("varnok://panel-sized", (size) => this.remember(size)),
      on_panel_event("varnok://panel-file", (request) => void this.file(request)),
      on_panel_event("varnok://panel-board", () => this.show_board()),
    ];
    return () => stops.forEach((stop) => stop());
  }

  /** A press of the shortcut: the panel opens, or takes the focus back when it is up. */
  press(): void {
    this.open_panel().catch((error) => this.host.report_error(`Could not open the capture panel: ${failure_text(error)}`));
  }

  /** What the panel shows now: the form for that project (else the open one), or the notice. */
  opening(project_id?: string): PanelOpenState {
    const { board } = this.host;
    const { project, projects } = board.snapshot();
    return open_state({
      last_mode: this.last_mode,
      open: project,
      projects,
      wanted: project_id,
      size: this.host.saved_size(),
      task_id: new_id(),
      branches: this.host.branches(),
      slots_free: board.slots_free(),
      agent: this.host.preferred_agent(),
      codex_models: this.codex_models,
    });
  }

  private async open_panel(): Promise<void> {
    const mode = panel_mode({ project: this.host.board.snapshot().project !== undefined, panelUp: this.panel_up });
    this.last_mode = mode;
    this.learn_codex_models();
    await panel_open(this.host.saved_size());
    if (mode === "typing") await emit_panel_event("varnok://panel-again", null);
  }

  /** The panel may not ask Codex for its models; the list rides in the open state once known. */
  private learn_codex_models(): void {
    if (this.codex_models !== undefined) return;
    this.host.codex_models().then(
      (list) => (this.codex_models = list),
      () => (this.codex_models = []),
    );
  }

  private send_open_state(project_id: string | undefined): void {
    emit_panel_event("varnok://panel-open", this.opening(project_id)).catch((error) =>
      this.host.report_error(`Could not open the capture panel: ${failure_text(error)}`),
    );
  }

  private remember(payload: unknown): void {
    const size = checked_size(payload);
    if (!size) return;
    this.host.remember_size(size).catch((error) => this.host.report_error(`Could not remember the capture panel's size: ${failure_text(error)}`));
  }

  private show_board(): void {
    this.panel_up = false;
    window_show()
      .then(() => panel_close())
      .catch((error) => this.host.report_error(`Could not bring the board back: ${failure_text(error)}`));
  }

  /**
   * Files the card the panel sends and answers it once. A failure before the card is on its
   * board goes to the panel, and to an error line too when the panel is no longer up to show
   * it; a failure to start the card once filed goes to an error line on the card.
   */
  async file(payload: unknown): Promise<void> {
    const checked = check_file_request(payload, this.host.board.snapshot().projects);
    if ("refusal" in checked) {
      this.answer(checked.refusal);
      return;
    }
    const { taskId, project, fields, start } = checked.request;
    let answered = false;
    const on_filed = () => {
      answered = true;
      this.answer(undefined);
    };
    try {
      // A request sent again may find its card already filed (the answer to the first went
      // astray): it is filed once, and answered as filed.
      if (await this.host.board.card_in(project.id, taskId)) return on_filed();
      await file_card(this.host.board, taskId, fields, start, on_filed, project.id);
    } catch (error) {
      if (answered) this.host.report_error(`Could not start the task: ${failure_text(error)}`, taskId);
      else this.answer(`Could not file the task: ${failure_text(error)}`);
    }
  }

  private answer(error: string | undefined): void {
    if (error !== undefined && !this.panel_up) this.host.report_error(error);
    emit_panel_event("varnok://panel-wrote", error === undefined ? {} : { error }).catch(() => undefined);
  }
}
