/** The agent and model picker's rules: its agents, where its menu opens, what its typed row shows and which rows carry a tick. */

import type { AgentKind } from "../../../store/board-types";

export const PICKER_AGENTS: readonly { agent: AgentKind; label: string; placeholder: string }[] = [
  { agent: "claude", label: "Claude Code", placeholder: "a model id" },
  { agent: "codex", label: "Codex", placeholder: "a slug" },
];

export function agent_label(agent: AgentKind): string {
  return PICKER_AGENTS.find((known) => known.agent === agent)?.label ?? agent;
}

/** The model the chip names: the chosen one, else the agent's configured default, else "default". */
export function chip_model(model: string, configured: string | undefined): { text: string; named: boolean } {
  if (model !== "") return { text: model, named: true };
  return { text: configured ?? "default", named: false };
}

// The menu is this wide; a chip closer than this to the right edge aligns the menu to its right.
const MENU_WIDTH = 230;
// The menu never grows taller than this; with this much room below it always opens downward.
const MENU_HEIGHT = 300;
// It keeps this far from the window's edges, and this far from the chip.
const EDGE = 12;
const GAP = 4;

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface MenuPlace {
  left?: number;
  right?: number;
  top?: number;
  bottom?: number;
  maxHeight: number;
}

/** Where a list opening from a control goes: below when there is room enough, else above. */
export function list_place(control: Box, window_height: number, tallest: number): Pick<MenuPlace, "top" | "bottom" | "maxHeight"> {
  const below = window_height - control.bottom - EDGE;
  const above = control.top - EDGE;
  if (below > tallest || below >= above) return { top: control.bottom + GAP, maxHeight: Math.min(tallest, below) };
  return { bottom: window_height - control.top + GAP, maxHeight: Math.min(tallest, above) };
}

export function menu_place(chip: Box, window: { width: number; height: number }): MenuPlace {
  const horizontal = chip.left + MENU_WIDTH <= window.width ? { left: chip.left } : { right: window.width - chip.right };
  return { ...horizontal, ...list_place(chip, window.height, MENU_HEIGHT) };
}

/**
 * What a section's typed row shows: the current model when that section's agent is current and
 * the model is not among its listed ones; else what was last typed there.
 */
export function typed_row_text(section: AgentKind, agent: AgentKind, model: string, listed: readonly string[], typed: string): string {
  if (section === agent && model !== "" && !listed.includes(model)) return model;
  return typed;
}

export interface SectionTicks {
  default: boolean;
  model: (name: string) => boolean;
  typed: boolean;
}

export function section_ticks(section: AgentKind, agent: AgentKind, model: string, typed_text: string): SectionTicks {
  const current = section === agent;
  return {
    default: current && model === "",
    model: (name) => current && model === name,
    typed: current && typed_text !== "",
  };
}
