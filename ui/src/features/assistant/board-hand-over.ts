/**
 * What the assistant plugs into the board: questions from the project's prompt buttons,
 * handing the conversation over when the open project changes, clearing session ids that
 * belong elsewhere, following the assistant log of each project that opens, and dropping
 * every conversation when the window goes.
 */

import { failure_text } from "../../bridge/transport";
import { list_projects } from "../../store/projects";
import type { BoardExtensions } from "../board";
import type { ProjectSession } from "../board";
import { ask_assistant } from "./ask-assistant";
import { PROJECT_CHANGED, type AssistantController } from "./assistant-controller";
import { follow_assistant_log } from "./assistant-log";
import { refresh_assistant_worktrees, remove_assistant_worktrees } from "./worktrees";

type AssistantSeams = "ask_assistant" | "release_assistant" | "refresh_assistant_checkouts" | "drop_foreign_assistant_sessions" | "answer_open_asks" | "drop_assistant";

export function assistant_extensions(a: AssistantController): Pick<BoardExtensions, AssistantSeams> {
  return {
    ask_assistant: async (_project, _action, text, say) => {
      try {
        return await ask_assistant(a, text, say);
      } catch (error) {
        return { error: failure_text(error) };
      }
    },
    release_assistant: async (leaving) => {
      const { lost, holding } = a.sessions.leave_project_assistant(leaving.id);
      await a.answer_open_asks(leaving.id, PROJECT_CHANGED, holding);
      a.forget_project();
      return lost;
    },
    refresh_assistant_checkouts: (project) => refresh_assistant_worktrees(a.b.root, project, false),
    answer_open_asks: (text) => {
      const open = a.b.open_session();
      if (open) void a.answer_open_asks(open.id, text, undefined);
    },
    drop_assistant: (project_id) => {
      const project = a.b.project_named(project_id);
      a.sessions.drop_conversation(project_id);
      if (a.snapshot().project === project_id) a.forget_project();
      if (project) void remove_assistant_worktrees(a.b.root, project);
    },
    drop_foreign_assistant_sessions: async (project, board) =>
      (await a.sessions.forget_foreign_session_ids(board, project, () => list_projects(a.b.root))) ?? board,
  };
}

/** Follows the assistant log of each project once its opening has caught up. */
export function follow_open_projects(a: AssistantController): () => void {
  let followed: ProjectSession | undefined;
  const follow = () => {
    const session = a.b.open_session();
    if (!session || !session.opened || session === followed) return;
    followed = session;
    follow_assistant_log(a, session).catch((error) => a.chrome.report_error(`Could not read the assistant's log: ${failure_text(error)}`));
  };
  follow();
  return a.b.subscribe(follow);
}

/** No assistant process outlives the window. */
export function drop_on_unload(a: AssistantController): () => void {
  const drop = () => a.sessions.drop_conversation();
  window.addEventListener("pagehide", drop);
  return () => window.removeEventListener("pagehide", drop);
}
