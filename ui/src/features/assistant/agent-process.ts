/** Starting an agent program as a child process of the backend and hearing its lines and its end. */

import { claude_kill, claude_write } from "../../backend/agent-processes";
import { on_agent_error_line, on_agent_exit, on_agent_line, type TurnExit } from "../../backend/events";

export interface AgentHandlers {
  line(line: string): void;
  stderr(line: string): void;
  ended(exit: TurnExit): void;
  /** Hears the handle before the process starts, so its first lines can be told apart from others'. */
  handle?(handle: AgentHandle): void;
}

export interface AgentHandle {
  id: string;
  write(data: string): Promise<unknown>;
  kill(): Promise<unknown>;
}

/**
 * Listens before the process exists, so no early line is lost; a launch that fails leaves no
 * listener behind and rejects with the command's error.
 */
export async function launch_agent_process(
  start: (id: string) => Promise<unknown>,
  handlers: AgentHandlers,
): Promise<AgentHandle> {
  const id = crypto.randomUUID();
  const stops = [
    on_agent_line(id, (line) => handlers.line(line)),
    on_agent_error_line(id, (line) => handlers.stderr(line)),
    on_agent_exit(id, (exit) => {
      stop_all();
      handlers.ended(exit);
    }),
  ];
  const stop_all = () => stops.forEach((stop) => stop());
  const handle: AgentHandle = { id, write: (data) => claude_write(id, data), kill: () => claude_kill(id) };
  handlers.handle?.(handle);
  try {
    await start(id);
  } catch (error) {
    stop_all();
    throw error;
  }
  return handle;
}
