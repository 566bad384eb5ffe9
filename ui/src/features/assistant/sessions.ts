/**
 * The registry of every project's assistant conversation in this window, and how each is
 * started, fed, resumed, interrupted, cleared and dropped. Claude Code runs one process for
 * many turns, fed stream-JSON lines on its standard input; Codex runs one process per turn.
 */

import type { TurnExit } from "../../backend/events";
import { exists, read_text_file } from "../../bridge/fs";
import { failure_text } from "../../bridge/transport";
import type { AgentKind, Board } from "../../store/board-types";
import type { Project } from "../../store/projects";
import type { StateRoot } from "../../store/root";
import { launch_agent_process, type AgentHandle } from "../actions";
import {
  EMPTY_TRANSCRIPT,
  last_reply,
  read_claude_lines,
  read_codex_exec_line,
  read_codex_rollout_line,
  settle_entries,
  type TranscriptEntry,
} from "../transcript";
import { assistant_transcript_path, assistant_worktrees, write_claude_assistant_files, write_codex_assistant_files } from "./agent-files";
import {
  begin_turn,
  end_text,
  keep_stderr,
  look_up_again,
  new_conversation,
  note_tool_calls,
  session_for,
  type AssistantConversation,
  type ConversationHandlers,
  type SessionIds,
} from "./conversation";
import { with_proposal_rows } from "./dock-model";
import { read_claude_stream_line, stream_user_line } from "./stream-readers";
import { refresh_assistant_worktrees } from "./worktrees";

/** What the conversations need of the window. */
export interface AssistantHost {
  root: StateRoot;
  /** The agent's problem (missing, too old, signed out), or none when it can be used. */
  agent_problem(agent: AgentKind): Promise<string | undefined>;
  default_agent(): AgentKind;
}

export const INTERRUPTED = "The turn was interrupted.";
export const INTERRUPTED_NOTE = "Interrupted. The turn is gone, the conversation is not.";
export const CLEARED = "The conversation was cleared before this was answered.";
export const NO_REPLY = "The turn ended without a reply.";

export interface Leaving {
  lost: boolean;
  holding: string | undefined;
}

export class AssistantSessions {
  private readonly conversations = new Map<string, AssistantConversation>();
  private readonly listeners = new Map<string, () => void>();

  constructor(readonly host: AssistantHost) {}

  /** The project's conversation, made when missing; every lookup passes the current handlers. */
  conversation_for(project: Project, ids: SessionIds, handlers: ConversationHandlers): AssistantConversation {
    const agent = project.assistantAgent ?? this.host.default_agent();
    const known = this.conversations.get(project.id);
    if (known) {
      look_up_again(known, project, agent, ids, handlers);
      return known;
    }
    const made = new_conversation(project, agent, session_for(ids, agent), handlers);
    this.conversations.set(project.id, made);
    return made;
  }

  /** The conversation of a project, when there is one. */
  existing(project_id: string): AssistantConversation | undefined {
    return this.conversations.get(project_id);
  }

  /** Registers the project's one change listener; answers how to remove it if it is still the one. */
  watch_conversation(project_id: string, listener: () => void): () => void {
    this.listeners.set(project_id, listener);
    return () => {
      if (this.listeners.get(project_id) === listener) this.listeners.delete(project_id);
    };
  }

  private changed(conversation: AssistantConversation): void {
    conversation.version++;
    if (!conversation.dropped) this.listeners.get(conversation.project.id)?.();
  }

  // Sending.

  async send_to_assistant(conversation: AssistantConversation, text: string, ask?: string): Promise<void> {
    const problem = await this.host.agent_problem(conversation.agent).catch((error) => failure_text(error));
    if (problem) {
      conversation.entries = [...conversation.entries, { kind: "user", text }, { kind: "note", text: problem }];
      if (ask !== undefined) conversation.handlers.onAnswered(conversation, ask, problem);
      this.changed(conversation);
      return;
    }
    const queued = conversation.agent === "codex" && conversation.state === "working";
    if (queued) conversation.pending.push({ text, ...(ask !== undefined ? { ask } : {}) });
    else begin_turn(conversation, ask);
    conversation.entries = [...conversation.entries, { kind: "user", text }];
    this.changed(conversation);
    if (!queued) await this.deliver(conversation, text);
  }

  private async deliver(conversation: AssistantConversation, text: string): Promise<void> {
    try {
      if (conversation.agent === "codex") {
        await this.start_process(conversation, text);
      } else {
        const process = await this.assistant_process(conversation);
        await process.write(stream_user_line(text));
      }
    } catch (error) {
      const message = failure_text(error);
      conversation.state = "blocked";
      this.answer_held_ask(conversation, message);
      conversation.handlers.onProblem(conversation, message);
      this.changed(conversation);
    }
  }

  /** The Claude Code process: the running one, else the start in progress, else a new start that callers share. */
  private assistant_process(conversation: AssistantConversation): Promise<AgentHandle> {
    if (conversation.child) return Promise.resolve(conversation.child);
    if (conversation.starting) return conversation.starting;
    const start = this.start_process(conversation);
    conversation.starting = start;
    const done = () => {
      if (conversation.starting === start) conversation.starting = undefined;
    };
    start.then(done, done);
    return start;
  }

  private async start_process(conversation: AssistantConversation, prompt?: string): Promise<AgentHandle> {
    const { root } = this.host;
    const project = conversation.project;
    const cleared_at = conversation.version;
    await refresh_assistant_worktrees(root, project, true);
    const worktrees = await assistant_worktrees(root, project);
    if (worktrees.length === 0) throw new Error(`${project.name} has no repo for the assistant to read.`);
    let own: AgentHandle | undefined;
    const handlers = {
      handle: (handle: AgentHandle) => {
        own = handle;
      },
      line: (line: string) => this.on_line(conversation, own, line),
      stderr: (line: string) => keep_stderr(conversation, line),
      ended: (exit: TurnExit) => this.on_end(conversation, own, exit),
    };
    const model = project.assistantModel ? { model: project.assistantModel } : {};
    const resume = conversation.sessionId ? { resume: conversation.sessionId } : {};
    let handle: AgentHandle;
    if (conversation.agent === "codex") {
      const home = await write_codex_assistant_files(root, project);
      handle = await launch_agent_process(
        { command: "codex_assistant", args: { cwd: worktrees[0], others: worktrees.slice(1), prompt: prompt ?? "", env: { CODEX_HOME: home }, ...model, ...resume } },
        handlers,
      );
    } else {
      const files = await write_claude_assistant_files(root, project);
      handle = await launch_agent_process(
        { command: "claude_assistant", args: { cwd: worktrees[0], ...files, env: { CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD: "1" }, ...model, ...resume } },
        handlers,
      );
    }
    if (conversation.dropped || this.cleared_since(conversation, cleared_at)) {
      this.end_process(conversation, handle);
      throw new Error("The conversation was closed while its assistant was starting.");
    }
    conversation.child = handle;
    return handle;
  }

  /** Clearing marks the conversation so that a start it overtook is ended, not adopted. */
  private readonly clears = new WeakMap<AssistantConversation, number>();

  private cleared_since(conversation: AssistantConversation, version: number): boolean {
    return (this.clears.get(conversation) ?? -1) >= version;
  }

  private end_process(conversation: AssistantConversation, handle: AgentHandle | undefined): void {
    if (!handle) return;
    conversation.killed.add(handle.id);
    if (conversation.child === handle) conversation.child = undefined;
    handle.kill().catch(() => undefined);
  }

  // The process's output and end.

  private on_line(conversation: AssistantConversation, handle: AgentHandle | undefined, line: string): void {
    const read = conversation.agent === "codex" ? read_codex_exec_line : read_claude_stream_line;
    const step = read(conversation.entries, line);
    conversation.entries = step.entries;
    note_tool_calls(conversation, step.called ?? []);
    if (step.sessionId && step.sessionId !== conversation.sessionId) {
      conversation.sessionId = step.sessionId;
      conversation.handlers.onSession(conversation, step.sessionId);
    }
    if (step.done) {
      if (conversation.agent === "codex" && handle) conversation.finished.add(handle.id);
      conversation.state = step.error !== undefined ? "blocked" : "idle";
      this.answer_held_ask(conversation, step.error ?? (last_reply(conversation.entries) || NO_REPLY));
      const next = conversation.pending.shift();
      if (next) {
        begin_turn(conversation, next.ask);
        void this.deliver(conversation, next.text);
      }
    }
    this.changed(conversation);
  }

  private on_end(conversation: AssistantConversation, handle: AgentHandle | undefined, exit: TurnExit): void {
    if (exit.error) conversation.handlers.onProblem(conversation, exit.error);
    if (handle && conversation.child === handle) conversation.child = undefined;
    const quiet =
      (handle && (conversation.killed.has(handle.id) || conversation.finished.has(handle.id))) ||
      (exit.code === 0 && conversation.state !== "working");
    if (quiet) {
      this.changed(conversation);
      return;
    }
    const text = end_text(exit.code, conversation.state === "working");
    conversation.state = "blocked";
    conversation.entries = [...conversation.entries, { kind: "note", text }];
    this.answer_held_ask(conversation, text);
    const kept = conversation.stderr.length > 0 ? `\n${conversation.stderr.join("\n")}` : "";
    conversation.handlers.onProblem(conversation, text + kept);
    this.changed(conversation);
  }

  /** Answers the ask the running turn holds and forgets it. */
  answer_held_ask(conversation: AssistantConversation, text: string): void {
    const ask = conversation.remote;
    if (ask === undefined) return;
    conversation.remote = undefined;
    conversation.handlers.onAnswered(conversation, ask, text);
  }

  // The person's controls.

  async interrupt_assistant(conversation: AssistantConversation): Promise<void> {
    if (conversation.state !== "working") return;
    if (conversation.starting && !conversation.child) await conversation.starting.catch(() => undefined);
    this.answer_held_ask(conversation, INTERRUPTED);
    for (const queued of conversation.pending) {
      if (queued.ask !== undefined) conversation.handlers.onAnswered(conversation, queued.ask, INTERRUPTED);
    }
    conversation.pending = [];
    this.end_process(conversation, conversation.child);
    conversation.exempt = undefined;
    conversation.state = "idle";
    conversation.entries = [...settle_entries(conversation.entries), { kind: "note", text: INTERRUPTED_NOTE }];
    this.changed(conversation);
  }

  clear_conversation(conversation: AssistantConversation): void {
    this.answer_held_ask(conversation, CLEARED);
    this.end_process(conversation, conversation.child);
    this.clears.set(conversation, conversation.version);
    conversation.starting = undefined;
    conversation.sessionId = undefined;
    conversation.pending = [];
    conversation.entries = [];
    conversation.state = "idle";
    conversation.turnRan = false;
    conversation.exempt = undefined;
    conversation.handlers.onSession(conversation, undefined);
    this.changed(conversation);
  }

  /** Called for the project being left: a resumable process runs on, anything else is dropped. */
  leave_project_assistant(project_id: string): Leaving {
    const conversation = this.conversations.get(project_id);
    if (!conversation) return { lost: false, holding: undefined };
    const running = conversation.child !== undefined || conversation.starting !== undefined;
    if (running && conversation.sessionId) return { lost: false, holding: conversation.remote };
    const lost = running && conversation.state === "working";
    this.drop_conversation(project_id);
    return { lost, holding: undefined };
  }

  /** Removes one project's conversation, or every one, and ends their processes. */
  drop_conversation(project_id?: string): void {
    const ids = project_id === undefined ? [...this.conversations.keys()] : [project_id];
    for (const id of ids) {
      const conversation = this.conversations.get(id);
      if (!conversation) continue;
      conversation.dropped = true;
      this.conversations.delete(id);
      this.end_process(conversation, conversation.child);
    }
  }

  /** Puts a row for each proposal that has none yet at the end of the entries. */
  show_proposals(conversation: AssistantConversation, ids: readonly string[]): void {
    const entries = with_proposal_rows(conversation.entries, ids);
    if (entries.length === conversation.entries.length) return;
    conversation.entries = entries;
    this.changed(conversation);
  }

  /** The assistant's first words on the first project ever made, before everything else. */
  introduce(conversation: AssistantConversation, text: string): void {
    conversation.entries = [{ kind: "text", text }, ...conversation.entries];
    this.changed(conversation);
  }

  // Resumed sessions.

  async load_assistant_transcript(project: Project, agent: AgentKind, session: string): Promise<TranscriptEntry[]> {
    const path = await assistant_transcript_path(this.host.root, project, agent, session);
    if (!path || !(await exists(path))) return [];
    const lines = (await read_text_file(path)).split("\n").filter((line) => line.trim() !== "");
    return (agent === "codex" ? read_codex_rollout_line.fold(EMPTY_TRANSCRIPT, lines) : read_claude_lines(lines)).entries;
  }

  /** Shows a resumed conversation once: the stored transcript's entries before any others. */
  async show_resumed(conversation: AssistantConversation): Promise<void> {
    const session = conversation.sessionId;
    if (!session || conversation.child || conversation.starting || conversation.entries.length > 0) return;
    const key = `${conversation.agent}:${session}`;
    if (conversation.loaded.has(key)) return;
    conversation.loaded.add(key);
    try {
      const entries = await this.load_assistant_transcript(conversation.project, conversation.agent, session);
      if (conversation.sessionId !== session || entries.length === 0) return;
      conversation.entries = [...entries, ...conversation.entries];
      this.changed(conversation);
    } catch (error) {
      conversation.handlers.onProblem(conversation, `Could not read the assistant's transcript: ${failure_text(error)}`);
    }
  }

  /**
   * The board without session ids whose transcript lives under another project; none when nothing
   * changes. The other projects are listed only for an id whose transcript is not the project's own.
   */
  async forget_foreign_session_ids(board: Board, project: Project, list_others: () => Promise<readonly Project[]>): Promise<Board | undefined> {
    let assistant = board.assistant;
    for (const [agent, key] of [
      ["claude", "claudeSessionId"],
      ["codex", "codexSessionId"],
    ] as const) {
      const id = assistant?.[key];
      if (!id) continue;
      const own = await assistant_transcript_path(this.host.root, project, agent, id);
      if (own && (await exists(own))) continue;
      for (const other of await list_others()) {
        if (other.id === project.id) continue;
        const there = await assistant_transcript_path(this.host.root, other, agent, id);
        if (there && (await exists(there))) {
          const { [key]: _dropped, ...rest } = assistant!;
          assistant = rest;
          break;
        }
      }
    }
    return assistant === board.assistant ? undefined : { ...board, assistant };
  }
}
