/** A project-row prompt button's run: a question to the project assistant, answered in its log. */

import { append_event } from "../../store/events/logs";
import { new_id } from "../../store/ids";
import { ASSISTANT_LOG } from "../../store/paths";
import type { AssistantController } from "./assistant-controller";

/** The run's log line while the question waits. */
export const ASKED_LINE = "asked the project assistant";

/**
 * Appends an ask to the open project's assistant log and waits, without a time limit, for
 * the conversation's answer (without the list of proposals still waiting). `text` is the
 * button's prompt with its parameters already substituted.
 */
export async function ask_assistant(a: AssistantController, text: string, say: (line: string) => void): Promise<{ reply: string }> {
  const project = a.b.open_session()?.id;
  if (!project) throw new Error("No project is open.");
  const id = new_id();
  const reply = new Promise<string>((resolve) => a.wait_for(project, id, resolve));
  try {
    await append_event(a.b.root, { project, log: ASSISTANT_LOG }, { type: "ask", id, text });
  } catch (error) {
    a.stop_waiting(id);
    throw error;
  }
  say(ASKED_LINE);
  return { reply: await reply };
}
