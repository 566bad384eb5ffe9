/** What the assistant borrows from other parts of the window to apply proposals. */

import type { ApplyLoans } from "../assistant";
import { reset_card, reset_note } from "../board";
import { check_repo } from "../settings";
import type { ConfigurationSheet, WindowBoard } from "./window-core";

export function assistant_loans(app: WindowBoard & ConfigurationSheet): ApplyLoans {
  return {
    reset_card: (card) => reset_card(app.board, card, "assistant"),
    reset_consequence: reset_note,
    check_repo_path: check_repo,
    save_project: (project) => app.replace_project(project),
  };
}
