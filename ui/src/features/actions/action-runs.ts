/**
 * The window's action runs: what runs of different cards and actions share while they go on
 * (the turn context and the pending window of each card's prompt run, the queues of merge
 * runs by action name) and what they ask of the window.
 */

import type { AgentKind, RunRecord } from "../../store/board-types";
import type { CardEventHandling } from "../board";
import type { RunContext } from "./run-context";

/** A command window a live run shows in the Terminal tab, with what to say once it has ended. */
export interface ShownWindow {
  /** The card id, or "_project" for a project run. */
  owner: string;
  session: string;
  window: string;
  reason: string | undefined;
}

/** What the runs ask of the window around them. */
export interface ActionHost {
  /** Why the agent program cannot run a turn (missing or too old); undefined when it can. */
  agent_tool_problem(agent: AgentKind): Promise<string | undefined>;
  /** Shows a run's command window in the card pane's Terminal tab. */
  show_window(shown: ShownWindow): void;
}

/** The window a prompt turn asked for, kept until its run records it. */
export type TurnWindow = Required<Pick<RunRecord, "session" | "window" | "pane">>;

export class ActionRuns {
  /** The context of each card's prompt run under way; a turn's windows open in it. */
  readonly turn_contexts = new Map<string, RunContext>();
  /** The window each card's turn asked for, collected when its run ends. */
  readonly pending_windows = new Map<string, TurnWindow>();
  /** Per merge action name, the tail of its queue of runs. */
  readonly merge_tails = new Map<string, Promise<unknown>>();

  constructor(
    readonly b: CardEventHandling,
    readonly host: ActionHost,
  ) {}
}
