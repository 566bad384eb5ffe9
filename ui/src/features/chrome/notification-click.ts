/** A click on a card's desktop notification brings the window forward with that card shown. */

import { window_show } from "../../backend/desktop";
import { on_notification_clicked, type NotificationClicked } from "../../backend/events";
import { failure_text } from "../../bridge/transport";
import { show_card, type TabWindow } from "./tabs/tab-operations";
import type { ErrorLines } from "./window-core";

export async function open_notified_card(app: TabWindow & ErrorLines, clicked: NotificationClicked): Promise<void> {
  try {
    await window_show();
    await show_card(app, clicked.project, clicked.card);
  } catch (error) {
    app.report_error(`Could not open the card that was notified: ${failure_text(error)}`);
  }
}

/** Listens for clicks for as long as the window lives; answers how to stop. */
export function follow_notification_clicks(app: TabWindow & ErrorLines): () => void {
  return on_notification_clicked((clicked) => void open_notified_card(app, clicked));
}
