/**
 * The one way the interface starts an agent program as a child process of the backend and
 * listens to it: prompt turns and the project assistant name the launcher command and its
 * arguments, and pass the handlers of its lines and its end.
 */

import {
  claude_action,
  claude_assistant,
  claude_kill,
  claude_write,
  codex_action,
  codex_assistant,
  type ClaudeAction,
  type ClaudeAssistant,
  type CodexAction,
  type CodexAssistant,
} from "../../backend/agent-processes";
import { on_agent_error_line, on_agent_exit, on_agent_line, type TurnExit } from "../../backend/events";

export interface AgentHandlers {
  line(line: string): void;
  stderr(line: string): void;
  /** Called once, after which no line of that process arrives. */
  ended(exit: TurnExit): void;
  /** Hears the handle before the process starts, so its first lines can be told apart from an earlier process's. */
  handle?(handle: AgentHandle): void;
}

export interface AgentHandle {
  /** The process id the launcher chose. */
  id: string;
  write(data: string): Promise<null>;
  kill(): Promise<null>;
}

/** The launcher commands and their arguments, without the process id the launcher chooses. */
export type AgentLaunch =
  | { command: "claude_action"; args: Omit<ClaudeAction, "id"> }
  | { command: "codex_action"; args: Omit<CodexAction, "id"> }
  | { command: "claude_assistant"; args: Omit<ClaudeAssistant, "id"> }
  | { command: "codex_assistant"; args: Omit<CodexAssistant, "id"> };

function start(launch: AgentLaunch, id: string): Promise<null> {
  switch (launch.command) {
    case "claude_action":
      return claude_action({ ...launch.args, id });
    case "codex_action":
      return codex_action({ ...launch.args, id });
    case "claude_assistant":
      return claude_assistant({ ...launch.args, id });
    case "codex_assistant":
      return codex_assistant({ ...launch.args, id });
  }
}

/** Listens before the process exists, so no line is lost; a launch that fails leaves no listener behind. */
export async function launch_agent_process(launch: AgentLaunch, handlers: AgentHandlers): Promise<AgentHandle> {
  const id = crypto.randomUUID();
  const stops = [
    on_agent_line(id, (line) => handlers.line(line)),
    on_agent_error_line(id, (line) => handlers.stderr(line)),
    on_agent_exit(id, (exit) => {
      stop_listening();
      handlers.ended(exit);
    }),
  ];
  function stop_listening() {
    for (const stop of stops.splice(0)) stop();
  }
  const handle: AgentHandle = { id, write: (data) => claude_write(id, data), kill: () => claude_kill(id) };
  handlers.handle?.(handle);
  try {
    await start(launch, id);
  } catch (error) {
    stop_listening();
    throw error;
  }
  return handle;
}
