/** What the assistant borrows from other parts of the window to apply proposals. */

import type { ApplyLoans } from "../assistant";
import type { AppController } from "./app-controller";

export function assistant_loans(_app: AppController): ApplyLoans {
  return {
    reset_card: async () => {
      throw new Error("Resetting a card is not available in this build yet.");
    },
    reset_consequence: () => "",
    check_repo_path: async () => ({ ok: false, problem: "Registering a repo is not available in this build yet." }),
  };
}
