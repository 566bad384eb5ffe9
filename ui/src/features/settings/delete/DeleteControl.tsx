import { TriangleAlert } from "lucide-react";
import { useState } from "react";
import type { DeleteCounts } from "./count-project-files";
import { delete_label } from "./delete-texts";

export interface DeleteState {
  armed: boolean;
  /** The last counts; they stay when the control is disarmed. */
  counts: DeleteCounts | undefined;
  arm: () => void;
  disarm: () => void;
}

/** Arming starts a count; its answer replaces the last one, and a failed count leaves it as it was. */
export function useDeleteState(count: () => Promise<DeleteCounts>): DeleteState {
  const [armed, set_armed] = useState(false);
  const [counts, set_counts] = useState<DeleteCounts | undefined>(undefined);
  return {
    armed,
    counts,
    arm: () => {
      set_armed(true);
      count().then(set_counts, () => undefined);
    },
    disarm: () => set_armed(false),
  };
}

/**
 * The footer's two-step delete: "Delete project", then the armed button that deletes, with its own
 * Cancel, which takes the focus: a second Enter keeps the project.
 */
export function DeleteControl({ state, name, remove }: { state: DeleteState; name: string; remove: () => void }) {
  if (!state.armed) {
    return (
      <button type="button" className="danger" onClick={state.arm}>
        Delete project
      </button>
    );
  }
  return (
    <span className="delete-armed">
      <button type="button" className="danger armed" onClick={remove}>
        {delete_label(name, state.counts)}
      </button>
      <button type="button" className="disarm" autoFocus onClick={state.disarm}>
        Cancel
      </button>
    </span>
  );
}

/** Under the current tab while the control is armed: what goes and what stays. */
export function DeleteWarning({ folder }: { folder: string }) {
  return (
    <p className="sheet-warn delete-warning">
      <TriangleAlert className="mark" aria-hidden /> The repos themselves are untouched. Varnok deletes what it made: the worktrees under <code>{folder}</code>, the
      event log and every review.
    </p>
  );
}
