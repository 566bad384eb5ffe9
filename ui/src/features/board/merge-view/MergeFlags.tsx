import { TriangleAlert } from "lucide-react";
import type { Task } from "../../../store/board-types";
import { merge_flags } from "./merge-elements";

/** "<n> / <m> LANDED" and "NOT PUSHED", shown while the merge rows are closed. */
export function MergeFlags({ card }: { card: Task }) {
  const flags = merge_flags(card);
  if (flags.length === 0) return null;
  return (
    <div className="merge-flags">
      {flags.map((flag) => (
        <span key={flag} className="landed-flag">
          <TriangleAlert size={11} /> {flag}
        </span>
      ))}
    </div>
  );
}

/** A Done clean-up that did not finish, with its reason. */
export function CleanupFlag({ card }: { card: Task }) {
  if (!card.doneBlocked) return null;
  return (
    <div className="cleanup-flag">
      <span className="landed-flag">
        <TriangleAlert size={11} /> NOT CLEANED UP
      </span>
      <p className="merge-why">{card.doneBlocked}</p>
    </div>
  );
}
