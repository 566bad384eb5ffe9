/** The first project ever made opens with the assistant introducing itself in its conversation. */

import type { Project } from "../../store/projects";
import type { AssistantController } from "./assistant-controller";

/** Puts the introduction first in the new project's conversation, once it is the open project. */
export function introduce_assistant(a: AssistantController, project: Project, text: string): void {
  if (a.b.open_session()?.id !== project.id) return;
  const conversation = a.conversation();
  if (conversation) a.sessions.introduce(conversation, text);
}
