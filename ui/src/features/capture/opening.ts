/** What the main window tells the capture panel to show. */

import type { PanelSize } from "../../backend/desktop";
import type { PanelOpenState } from "../../backend/panel-events";
import type { AgentKind } from "../../store/board-types";
import type { Project } from "../../store/projects";

/** What a press of the shortcut does: open the form, open the notice, or return to a panel already up. */
export type PanelMode = "panel" | "notice" | "typing";

export function panel_mode({ project, panelUp }: { project: boolean; panelUp: boolean }): PanelMode {
  if (panelUp) return "typing";
  return project ? "panel" : "notice";
}

export interface OpeningFacts {
  /** The mode of the last press. */
  last_mode: PanelMode;
  /** The project open in the main window. */
  open: Project | undefined;
  /** The main window's project list, in its order. */
  projects: readonly Project[];
  /** The project the panel asked for, when it asked for one. */
  wanted: string | undefined;
  size: PanelSize | null;
  /** The id the new card gets. */
  task_id: string;
  /** The open project's local branches by repo. */
  branches: Readonly<Record<string, readonly string[]>>;
  slots_free: boolean;
  agent: AgentKind;
  codex_models: readonly string[] | undefined;
}

/**
 * The panel's open state: the notice when the last press found no project open (or none is open
 * now), else the form for the project asked for, or for the open one when that id is unknown.
 */
export function open_state(facts: OpeningFacts): PanelOpenState {
  const size = facts.size ? { size: facts.size } : {};
  const open = facts.open;
  if (facts.last_mode === "notice" || !open) return { mode: "notice", ...size };
  const target = facts.projects.find((project) => project.id === facts.wanted) ?? open;
  const branches = target.id === open.id ? Object.fromEntries(target.repos.map((repo) => [repo.name, [...(facts.branches[repo.name] ?? [])]])) : {};
  return {
    mode: "panel",
    ...size,
    taskId: facts.task_id,
    project: target.name,
    projectId: target.id,
    projects: facts.projects.map((project) => ({ id: project.id, name: project.name })),
    repos: target.repos.map((repo) => ({ ...repo })),
    branchesByRepo: branches,
    ...(target.ticketBranch !== undefined ? { ticketBranch: target.ticketBranch } : {}),
    slotsFree: facts.slots_free,
    agent: facts.agent,
    ...(facts.codex_models ? { codexModels: [...facts.codex_models] } : {}),
  };
}
