import { beforeEach } from "vitest";
import { ActionRuns, type ActionHost } from "../../../../src/features/actions/action-runs";
import type { RunLog } from "../../../../src/features/actions/run-log";
import type { Task } from "../../../../src/store/board-types";
import type { Action } from "../../../../src/store/projects";
import { PROJECT, set_project, use_board_world, type BoardWorld } from "../../board/support/board-world";

/** The board world with the window's action runs on it and a log that keeps what runs said. */
export interface ActionWorld extends BoardWorld {
  runs: ActionRuns;
  /** What the runs ask of the window: agent problems to answer, windows shown. */
  window: ActionHost & { problems: Map<string, string>; shown: unknown[] };
  said: string[];
  log: RunLog;
}

export function use_action_world(): ActionWorld {
  const w = use_board_world() as ActionWorld;
  beforeEach(() => {
    const problems = new Map<string, string>();
    const shown: unknown[] = [];
    w.window = {
      problems,
      shown,
      agent_tool_problem: async (agent) => problems.get(agent),
      show_window: (window) => void shown.push(window),
    };
    w.runs = new ActionRuns(w.b, w.window);
    w.said = [];
    w.log = { say: (line) => w.said.push(line) };
  });
  return w;
}

/** Gives the world's project these actions. */
export async function with_actions(w: ActionWorld, actions: Action[], fields: Record<string, unknown> = {}): Promise<void> {
  await set_project(w, { ...w.project, actions, ...fields });
}

/** A card on the board in Review with the fields given. */
export function card(id: string, fields: Partial<Task> = {}): Task {
  return { id, title: `Card ${id}`, body: "", column: "review", createdAt: "2026-01-01T00:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, ...fields };
}

export { PROJECT };
