/** What the application menu's rows do: the two toggles and the manual update check. */

import { failure_text } from "../../../bridge/transport";
import { DEFAULT_FILE_ANYWHERE } from "../../../store/settings";
import type { AppController } from "../app-controller";
import { UP_TO_DATE_MS } from "../limits";

/** Stores the notification setting; the menu and the notifications follow once it is written. */
export async function set_notify(app: AppController, on: boolean): Promise<void> {
  try {
    await app.store.settings.set_notify(on);
    app.set({ notify: on });
  } catch (error) {
    app.report_error(`Could not save the notification setting: ${failure_text(error)}`);
  }
}

/**
 * Turns the capture shortcut on (always the default accelerator, whatever was stored before)
 * or off (the empty text); the shortcut follows once it is written.
 */
export async function set_anywhere(app: AppController, on: boolean): Promise<void> {
  const value = on ? DEFAULT_FILE_ANYWHERE : "";
  try {
    await app.store.settings.set_file_anywhere(value);
    app.set({ file_anywhere: value });
  } catch (error) {
    app.report_error(`Could not save the shortcut setting: ${failure_text(error)}`);
  }
}

/** The manual update check: "Checking…" while it runs, "Up to date" for a while when nothing newer exists. */
export async function check_for_update(app: AppController): Promise<void> {
  app.set({ update_check: "checking" });
  try {
    const found = await app.extensions.check_for_update();
    app.set({ update_check: found ? "idle" : "current" });
    if (!found) setTimeout(() => app.snapshot().update_check === "current" && app.set({ update_check: "idle" }), UP_TO_DATE_MS);
  } catch (error) {
    app.set({ update_check: "idle" });
    app.report_error(`Could not check for an update: ${failure_text(error)}`);
  }
}
