/** The cap stepper: how many agents may run at once on this machine. */

import { failure_text } from "../../../bridge/transport";
import { is_cap } from "../../../store/settings";
import { set_max_concurrent } from "../../board";
import type { ErrorLines, WindowBoard } from "../window-core";

/** "One agent fewer" never goes below one. */
export const fewer = (cap: number) => Math.max(1, cap - 1);
export const more = (cap: number) => cap + 1;

/**
 * Puts a new cap in force at once, saves it and starts what the queue can now start. A value
 * that is no whole number of at least one agent is refused; a failed save keeps the new cap
 * for this run and starts nothing.
 */
export async function set_cap(app: WindowBoard & ErrorLines, value: number): Promise<void> {
  if (!is_cap(value)) return;
  try {
    await set_max_concurrent(app.board, value);
  } catch (error) {
    app.report_error(`Could not save how many agents run at once: ${failure_text(error)}`);
  }
}
