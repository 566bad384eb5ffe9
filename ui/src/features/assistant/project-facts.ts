/** What the assistant reads of a project's settings. */

import type { Action, Project } from "../../store/projects";

/** The action a column runs when a card arrives in it: Review's `reviewRuns`, a custom column's `runs`. */
export function arrival_action(project: Project, column: string): Action | undefined {
  const name = column === "review" ? project.reviewRuns : project.columns?.find((custom) => custom.id === column)?.runs;
  return name ? project.actions?.find((action) => action.name === name) : undefined;
}

export const review_action = (project: Project) => arrival_action(project, "review");
