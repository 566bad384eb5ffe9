/** What the main window hands the configuration sheet besides the project. */

import type { Task } from "../../../store/board-types";

/** How many cards stand in each column, archived ones under their column too. */
export function cards_per_column(cards: readonly Task[]): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const card of cards) counts[card.column] = (counts[card.column] ?? 0) + 1;
  return counts;
}

/** The project's settings file as the header names it: under "~" when the state root is in the home directory. */
export function config_display_path(root: string, home: string | undefined, project: string): string {
  const under_home = home !== undefined && home !== "" && home !== "/";
  const home_relative = under_home && root === home ? "~" : under_home && root.startsWith(`${home}/`) ? `~${root.slice(home.length)}` : root;
  return `${home_relative}/projects/${project}/project.json`;
}
