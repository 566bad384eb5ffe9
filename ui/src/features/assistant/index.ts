/** The project assistant: its conversations, questions, proposals and the dock. */
export { AssistantController, type AssistantChrome, type AssistantSnapshot, type AppliedProposal } from "./assistant-controller";
export type { ApplyLoans } from "./apply-world";
export type { AssistantHost } from "./sessions";
export { AssistantDock } from "./AssistantDock";
export { ask_assistant, ASKED_LINE } from "./ask-assistant";
export { assistant_extensions, drop_on_unload, follow_open_projects } from "./board-hand-over";
export { refresh_assistant_worktrees, remove_assistant_worktrees } from "./worktrees";
export { introduce_assistant } from "./introduction";
