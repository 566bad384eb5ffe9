/** The first project ever made opens with the dock open and the assistant introducing itself. */

import type { Project } from "../../store/projects";
import type { AssistantController } from "./assistant-controller";
import { INTRODUCTION } from "./dock-model";

/** Called once the new project is the open one and the settings said the introduction is due. */
export async function introduce_assistant(a: AssistantController, project: Project): Promise<void> {
  if (a.b.open_session()?.id !== project.id) return;
  const conversation = a.conversation();
  if (conversation) a.sessions.introduce(conversation, INTRODUCTION);
  await a.b.change_board(project.id, (board) => ({ ...board, dockOpen: true }));
}
