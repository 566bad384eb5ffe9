/** The delete control's texts. */

import { plural } from "../../../ui/plural";
import type { DeleteCounts } from "./count-project-files";

/** The armed button: what the deletion removes, once counted. */
export function delete_label(name: string, counts: DeleteCounts | undefined): string {
  const what = counts
    ? `${plural(counts.worktrees, "worktree")}, ${plural(counts.events, "event")} and ${plural(counts.reviews, "review")}`
    : "its worktrees, events and reviews";
  return `Delete ${name}, ${what}`;
}
