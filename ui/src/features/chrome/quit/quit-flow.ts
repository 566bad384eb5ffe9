/**
 * The application ends here. "Quit Varnok" (the tray's item, Ctrl+Q, or closing the main window
 * where nothing shows the tray) asks first while agents work, "Quit when agents finish" waits
 * until nothing works (the tray shows what it waits on), "Quit now" ends at once, "Cancel quit"
 * stops the waiting. What the finished agents wrote is put on the boards and idle agents'
 * sessions are ended before the exit; the others end with the application.
 */

import { quit_waiting, tray_shown } from "../../../backend/desktop";
import { owns_agents } from "../../../backend/application";
import { on_tray_quit } from "../../../backend/events";
import { message } from "../../../bridge/dialog";
import { exit } from "../../../bridge/process";
import { failure_text } from "../../../bridge/transport";
import type { QuitPromptTexts } from "../../../ui/quit-prompt-texts";
import { catch_up_before_exit } from "../../board";
import { QUIT_PASS_MS } from "../limits";
import {
  CANCEL,
  QUIT_TEXTS,
  QUIT_TEXTS_WITHOUT_TRAY,
  check_failure_question,
  waiting_text,
  working_question,
} from "./quit-texts";
import type { ErrorLines, WindowBoard, WindowStore } from "../window-core";
import { end_idle_sessions, working_list } from "./working-list";

export class QuitFlow {
  /** "Quit when agents finish" was chosen and not cancelled; held in memory only. */
  private waiting = false;
  private pass_running = false;
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly app: WindowBoard & WindowStore & ErrorLines) {}

  /** Puts the tray in its normal form and listens to its quit items; answers how to stop. */
  start(): () => void {
    quit_waiting(null).catch(() => undefined);
    const stops = [
      on_tray_quit("quit", () => this.quit_asking()),
      on_tray_quit("quit_now", () => this.quit_reporting(false)),
      on_tray_quit("quit_when_finished", () => this.wait_for_agents()),
      on_tray_quit("cancel_quit", () => this.cancel_waiting()),
      this.follow_shown_live_states(),
    ];
    return () => {
      this.waiting = false;
      clearTimeout(this.timer);
      for (const stop of stops) stop();
    };
  }

  /**
   * Whether the caller may go on: true at once when nothing works; otherwise the person is
   * asked, and only the ok button counts as yes. A failed check asks too, saying so.
   */
  async confirm_if_working(texts: QuitPromptTexts): Promise<boolean> {
    let items: string[];
    try {
      if (!(await owns_agents())) return true;
      items = await working_list(this.app);
    } catch (error) {
      return this.ask(texts, check_failure_question(texts, failure_text(error)));
    }
    return items.length === 0 || this.ask(texts, working_question(texts, items));
  }

  /**
   * Applies what the finished agents wrote, ends the idle agents' sessions and exits with status 0,
   * after asking when `ask` says so.
   */
  async quit_app(ask: boolean): Promise<void> {
    if (ask && !(await this.confirm_if_working(await quit_texts()))) return;
    // Lines left unapplied stay in the logs for the next opening of their projects.
    await catch_up_before_exit(this.app.board).catch(() => undefined);
    await end_idle_sessions(this.app).catch(() => undefined);
    await exit(0);
  }

  /** Quits, asking first while agents work; a failure is an error line. */
  quit_asking(): void {
    this.quit_reporting(true);
  }

  private async ask(texts: QuitPromptTexts, question: string): Promise<boolean> {
    const answer = await message(question, { title: texts.title, kind: "warning", buttons: { ok: texts.ok, cancel: CANCEL } });
    return answer === texts.ok;
  }

  private quit_reporting(ask: boolean): void {
    this.quit_app(ask).catch((error) => this.app.report_error(`Could not quit: ${failure_text(error)}`));
  }

  private wait_for_agents(): void {
    this.waiting = true;
    this.run_pass_now();
  }

  private cancel_waiting(): void {
    this.waiting = false;
    clearTimeout(this.timer);
    quit_waiting(null).catch(() => undefined);
  }

  /** A pass at once, and another 5 s after the latest one, while waiting. */
  private run_pass_now(): void {
    clearTimeout(this.timer);
    if (!this.waiting) return;
    void this.pass();
    this.timer = setTimeout(() => this.run_pass_now(), QUIT_PASS_MS);
  }

  /** A change of the shown project's live card states (or of the project shown) runs a pass at once. */
  private follow_shown_live_states(): () => void {
    const shown = () => {
      const project = this.app.board.snapshot().project?.id ?? "";
      return { project, states: this.app.board.live.project(project) };
    };
    let last = shown();
    const on_change = () => {
      const now = shown();
      if (now.project === last.project && now.states === last.states) return;
      last = now;
      if (this.waiting) this.run_pass_now();
    };
    const stops = [this.app.board.subscribe(on_change), this.app.board.live.subscribe(on_change)];
    return () => stops.forEach((stop) => stop());
  }

  /** Shows what the quit waits on, or quits when nothing works any more. Passes never overlap. */
  private async pass(): Promise<void> {
    if (this.pass_running) return;
    this.pass_running = true;
    try {
      const items = await working_list(this.app);
      if (!this.waiting) return;
      if (items.length > 0) await quit_waiting(waiting_text(items));
      else await this.quit_app(false);
    } catch (error) {
      this.app.report_error(`Could not check which agents are still working: ${failure_text(error)}`);
    } finally {
      this.pass_running = false;
    }
  }
}

/** The quit question's texts: it names the tray's "Quit when agents finish" only where the tray can be reached. */
async function quit_texts(): Promise<QuitPromptTexts> {
  const shown = await tray_shown().catch(() => true);
  return shown ? QUIT_TEXTS : QUIT_TEXTS_WITHOUT_TRAY;
}
