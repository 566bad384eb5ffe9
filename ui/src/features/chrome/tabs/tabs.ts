/** What the tab bar draws: one tab per open project that still exists, its label, its needs. */

import { accelerator_symbols } from "../../../ui/key-hints";
import type { Project } from "../../../store/projects";
import type { AgentRow } from "../../board";

/** Tabs past the ninth have no Ctrl+digit key. */
const KEYED_TABS = 9;

/** The open tabs that name known projects, in tab order. */
export function drawn_tabs(open_tabs: readonly string[], projects: readonly Project[]): Project[] {
  return open_tabs.flatMap((id) => projects.filter((project) => project.id === id).slice(0, 1));
}

/** "<name> — Ctrl+<n>" for the first nine tabs, the name alone after them. */
export function tab_label(name: string, index: number): string {
  return index < KEYED_TABS ? `${name} — ${accelerator_symbols(`Control+${index + 1}`)}` : name;
}

export function tab_tooltip(label: string, needs: number): string {
  if (needs === 0) return label;
  return `${label} · ${needs} ${needs === 1 ? "card" : "cards"} waiting on you`;
}

/** How many agent rows of that project carry a need. */
export function needs_count(rows: readonly AgentRow[], project_id: string): number {
  return rows.filter((row) => row.needs !== undefined && row.projectId === project_id).length;
}

/** The entry right after the id, else the one right before it, else none. */
export function tab_neighbour(ids: readonly string[], id: string): string | undefined {
  const at = ids.indexOf(id);
  if (at < 0) return undefined;
  return ids[at + 1] ?? ids[at - 1];
}
