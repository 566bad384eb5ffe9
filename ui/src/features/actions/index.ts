/**
 * A project's actions: merge, command and prompt buttons on cards and on the project row,
 * run by hand or on a card's arrival, with their live runs and records.
 */
export { WindowActions } from "./window-actions";
export type { ActionHost, ShownWindow } from "./action-runs";
export { CardActions } from "./card-actions";
export { ProjectActions } from "./project-actions";
export { CardActionsBlock } from "./CardActionsBlock";
export { ProjectActionButtons, ProjectRunPanel } from "./ProjectActionsRow";
export { launch_agent_process, type AgentHandle, type AgentHandlers, type AgentLaunch } from "./agent-launcher";
export { param_values, substitute_vars, default_text, type Typed } from "./params";
export { is_merge_action, action_kind, on_project_row, action_shown_in } from "./action-model";
