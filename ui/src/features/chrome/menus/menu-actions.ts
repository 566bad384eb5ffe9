/** What the application menu's rows do: the two toggles and the manual update check. */

import { failure_text } from "../../../bridge/transport";
import { DEFAULT_FILE_ANYWHERE } from "../../../store/settings";
import { UP_TO_DATE_MS } from "../limits";
import type { ErrorLines, ShownSettings, UpdateRow, WindowExtensions, WindowStore } from "../window-core";

/** Stores the notification setting; the menu and the notifications follow once it is written. */
export async function set_notify(app: ShownSettings & WindowStore & ErrorLines, on: boolean): Promise<void> {
  try {
    await app.store.settings.set_notify(on);
    app.notify_changed(on);
  } catch (error) {
    app.report_error(`Could not save the notification setting: ${failure_text(error)}`);
  }
}

/**
 * Turns the capture shortcut on (always the default accelerator, whatever was stored before)
 * or off (the empty text); the shortcut follows once it is written.
 */
export async function set_anywhere(app: ShownSettings & WindowStore & ErrorLines, on: boolean): Promise<void> {
  const value = on ? DEFAULT_FILE_ANYWHERE : "";
  try {
    await app.store.settings.set_file_anywhere(value);
    app.file_anywhere_changed(value);
  } catch (error) {
    app.report_error(`Could not save the shortcut setting: ${failure_text(error)}`);
  }
}

/** The manual update check: "Checking…" while it runs, "Up to date" for a while when nothing newer exists. */
export async function check_for_update(app: UpdateRow & WindowExtensions & ErrorLines): Promise<void> {
  app.update_check_started();
  try {
    const found = await app.extensions.check_for_update();
    app.update_check_answered(found);
    if (!found) setTimeout(() => app.up_to_date_faded(), UP_TO_DATE_MS);
  } catch (error) {
    app.update_check_failed();
    app.report_error(`Could not check for an update: ${failure_text(error)}`);
  }
}
