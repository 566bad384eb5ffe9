/** The Project tab's ticket branch pattern: blank, broken, or a pattern that names each ticket's branch. */

import { ticket_branch } from "../../../store/names";
import { is_safe_branch_name } from "../../board";

/** The ticket key the preview shows. */
export const SAMPLE_KEY = "KAN-418";

export type PatternState =
  | { kind: "blank" }
  | { kind: "broken"; note: string }
  | { kind: "named"; branch: string };

const NO_KEY = "The pattern has to contain {key}, or every ticket would name the same branch.";

/** What the pattern makes of a ticket; a pattern whose branch git would refuse is broken too. */
export function pattern_state(pattern: string): PatternState {
  const trimmed = pattern.trim();
  if (trimmed === "") return { kind: "blank" };
  if (!trimmed.includes("{key}")) return { kind: "broken", note: NO_KEY };
  const branch = ticket_branch(trimmed, SAMPLE_KEY)!;
  if (!is_safe_branch_name(branch)) return { kind: "broken", note: `${branch} is not a branch name git accepts.` };
  return { kind: "named", branch };
}
