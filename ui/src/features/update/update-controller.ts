/**
 * The release on offer and its install: the start-up's quiet check, the app menu's check,
 * and "Update and restart", which asks first while agents work, downloads and installs with
 * a progress label, and restarts the application.
 */

import { relaunch } from "../../bridge/process";
import { failure_text } from "../../bridge/transport";
import { check, download_and_install, type AvailableUpdate } from "../../bridge/updater";
import { Controller } from "../../ui/controller";
import type { QuitPromptTexts } from "../../ui/quit-prompt-texts";
import { after_event, download_started } from "./install-progress";
import { install_texts } from "./update-texts";

/** What the update asks of the window around it. */
export interface UpdateHost {
  /** The quit flow's question while agents work; answers whether to go on. */
  confirm_if_working(texts: QuitPromptTexts): Promise<boolean>;
  report_error(text: string): void;
}

export interface UpdateSnapshot {
  /** The newer release the last check answered. */
  available: AvailableUpdate | undefined;
  /** Empty while no install runs; else "Downloading…", "Downloading <p>%" or "Installing…". */
  progress: string;
}

export class UpdateController extends Controller<UpdateSnapshot> {
  constructor(private readonly host: UpdateHost) {
    super({ available: undefined, progress: "" });
  }

  /** The updater facility's check; its answer, a release or nothing, replaces the held one. */
  async check_update(): Promise<AvailableUpdate | undefined> {
    const found = (await check()) ?? undefined;
    this.update((state) => ({ ...state, available: found }));
    return found;
  }

  /** The start-up's check: a failure shows nothing. */
  check_at_start(): Promise<void> {
    return this.check_update().then(
      () => undefined,
      () => undefined,
    );
  }

  /** The app menu's check: answers whether a release was found; a failure rejects and keeps the held release. */
  async manual_update_check(): Promise<boolean> {
    return (await this.check_update()) !== undefined;
  }

  async install_update(update: AvailableUpdate): Promise<void> {
    let go: boolean;
    try {
      go = await this.host.confirm_if_working(install_texts(update.version));
    } catch (error) {
      this.host.report_error(`Could not start the update: ${failure_text(error)}`);
      return;
    }
    if (!go) return;
    let download = download_started();
    this.set_progress(download.label);
    try {
      await download_and_install(update, (event) => {
        download = after_event(download, event);
        this.set_progress(download.label);
      });
      // Unlike a quit, no session is ended first.
      await relaunch();
    } catch (error) {
      this.set_progress("");
      this.host.report_error(`Could not install ${update.version}: ${failure_text(error)}`);
    }
  }

  private set_progress(progress: string): void {
    this.update((state) => (state.progress === progress ? state : { ...state, progress }));
  }
}
