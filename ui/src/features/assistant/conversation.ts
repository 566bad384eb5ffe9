/**
 * One project's conversation with its assistant, as the window holds it in memory: the
 * entries, the running process, the session to resume, the queued messages and the state.
 */

import type { AgentKind } from "../../store/board-types";
import type { Project } from "../../store/projects";
import type { TranscriptEntry } from "../transcript";
import type { AgentHandle } from "../actions";
import { STDERR_LINES_KEPT } from "./limits";

export type ConversationState = "idle" | "working" | "blocked";

export interface ConversationHandlers {
  onSession(conversation: AssistantConversation, session: string | undefined): void;
  onAnswered(conversation: AssistantConversation, ask: string, text: string): void;
  onProblem(conversation: AssistantConversation, text: string): void;
}

export interface QueuedMessage {
  text: string;
  ask?: string;
}

export interface SessionIds {
  claude?: string;
  codex?: string;
}

export interface AssistantConversation {
  project: Project;
  agent: AgentKind;
  child: AgentHandle | undefined;
  starting: Promise<AgentHandle> | undefined;
  sessionId: string | undefined;
  pending: QueuedMessage[];
  entries: TranscriptEntry[];
  state: ConversationState;
  /** The ask the running turn answers. */
  remote: string | undefined;
  /** "typed" while a turn begun by the person has called no tool yet; "move" when its first call was move_task. */
  exempt: undefined | "typed" | "move";
  turnRan: boolean;
  stderr: string[];
  /** Process ids this conversation ended itself: their ends are quiet. */
  killed: Set<string>;
  /** Codex processes whose turn has finished: their ends are quiet. */
  finished: Set<string>;
  dropped: boolean;
  version: number;
  handlers: ConversationHandlers;
  /** The agent-and-session pairs whose stored transcript was loaded already. */
  loaded: Set<string>;
}

export function new_conversation(project: Project, agent: AgentKind, session: string | undefined, handlers: ConversationHandlers): AssistantConversation {
  return {
    project,
    agent,
    child: undefined,
    starting: undefined,
    sessionId: session,
    pending: [],
    entries: [],
    state: "idle",
    remote: undefined,
    exempt: undefined,
    turnRan: false,
    stderr: [],
    killed: new Set(),
    finished: new Set(),
    dropped: false,
    version: 0,
    handlers,
    loaded: new Set(),
  };
}

/** The session id the board holds for an agent. */
export const session_for = (ids: SessionIds, agent: AgentKind) => (agent === "codex" ? ids.codex : ids.claude);

/** Refreshes a conversation looked up again; one without a process follows the project's agent. */
export function look_up_again(conversation: AssistantConversation, project: Project, agent: AgentKind, ids: SessionIds, handlers: ConversationHandlers): void {
  conversation.project = project;
  conversation.handlers = handlers;
  if (conversation.child || conversation.starting) return;
  if (conversation.agent !== agent) {
    conversation.agent = agent;
    conversation.sessionId = session_for(ids, agent);
    conversation.entries = [];
    conversation.pending = [];
    conversation.state = "idle";
    conversation.turnRan = false;
  } else if (!conversation.sessionId) {
    conversation.sessionId = session_for(ids, agent);
  }
}

/** Begins a turn for a message: an ask's turn earns no exemption, anything else may. */
export function begin_turn(conversation: AssistantConversation, ask: string | undefined): void {
  if (ask !== undefined) conversation.remote = ask;
  conversation.exempt = ask !== undefined ? undefined : "typed";
  conversation.turnRan = true;
  conversation.state = "working";
}

/** Only the first tool call of a typed turn can earn the move exemption; any later call withdraws it. */
export function note_tool_calls(conversation: AssistantConversation, called: readonly string[]): void {
  for (const tool of called) conversation.exempt = conversation.exempt === "typed" && tool === "move_task" ? "move" : undefined;
}

export function keep_stderr(conversation: AssistantConversation, line: string): void {
  conversation.stderr = [...conversation.stderr, line].slice(-STDERR_LINES_KEPT);
}

/** What an unexpected end says; undefined when the end is quiet. */
export function end_text(code: number | null, working: boolean): string {
  const verb = code === null ? "was killed" : `exited ${code}`;
  return working ? `The project assistant ${verb} mid-turn. Whatever it was about to say is gone.` : `The project assistant ${verb}.`;
}
