/** The agents list in sections: one per run of consecutive rows of the same project text. */

import type { AgentRow } from "../../board";

export interface AgentSection {
  project: string;
  rows: AgentRow[];
}

export function agent_sections(rows: readonly AgentRow[]): AgentSection[] {
  const sections: AgentSection[] = [];
  for (const row of rows) {
    const last = sections[sections.length - 1];
    if (last && last.project === row.project) last.rows.push(row);
    else sections.push({ project: row.project, rows: [row] });
  }
  return sections;
}

/** How many rows carry a need, over all projects. */
export function rows_needing(rows: readonly AgentRow[]): number {
  return rows.filter((row) => row.needs !== undefined).length;
}
