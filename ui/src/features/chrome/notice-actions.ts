/** What the buttons of the main window's notices do. */

import { failure_text } from "../../bridge/transport";
import { ask_agent_to_commit } from "../board";
import type { ChromeState, ErrorLines, Notices, ShownSettings, WindowBoard, WindowStore } from "./window-core";

type RefusalWindow = WindowBoard & Notices & ErrorLines & ChromeState<"done_refusal">;

/** "Ask the agent to commit": the refusal closes and the agent is asked; Done follows once the commit lands. */
export async function ask_commit_before_done(app: RefusalWindow): Promise<void> {
  const refusal = app.snapshot().done_refusal;
  const session = app.board.open_session();
  if (!refusal || !session) return;
  app.set_done_refusal(undefined);
  app.clear_card_errors(refusal.id);
  try {
    const card = await app.board.card_in(session.id, refusal.id);
    if (card) await ask_agent_to_commit(app.board, session.project, card, "done");
  } catch (error) {
    app.report_error(`Could not ask the agent to commit before Done: ${failure_text(error)}`, refusal.id);
  }
}

/** "Leave it": the refusal closes and the card loses its note. */
export async function leave_done_refusal(app: RefusalWindow): Promise<void> {
  const refusal = app.snapshot().done_refusal;
  const session = app.board.open_session();
  app.set_done_refusal(undefined);
  if (!refusal || !session) return;
  await app.board.patch_card_in(session.id, refusal.id, { doneRefused: undefined }).catch((error) =>
    app.report_error(`Could not move to Done: ${failure_text(error)}`, refusal.id),
  );
}

/** The billing notice's button: the setting is saved first, and shown only once saved. */
export async function set_pass_levers(app: ShownSettings & WindowStore & ErrorLines, on: boolean): Promise<void> {
  try {
    await app.store.settings.set_pass_levers(on);
    app.pass_levers_changed(on);
  } catch (error) {
    app.report_error(`Could not save the billing setting: ${failure_text(error)}`);
  }
}
