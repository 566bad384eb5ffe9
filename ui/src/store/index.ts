/**
 * The user interface's data layer: paths and files under the state root. A window makes one
 * `AppStore` and passes it (or its `root`) explicitly; nothing here knows an open project.
 * Import what you need from here; the files behind it each hold one concern.
 */
export { AppStore } from "./app-store";
export { StateRoot, resolveHome } from "./root";
export * from "./paths";
export { slug, card_branch, branch_suffix, card_branch_from, ticket_branch, column_id } from "./names";
export { new_id } from "./ids";
export { write_atomic } from "./atomic";
export { Settings, DEFAULT_FILE_ANYWHERE, type AppSettings } from "./settings";
export { list_projects, scan_projects, create_project, save_project } from "./projects";
export type { Project, Repo, Action, ActionParam, CustomColumn, BrokenProject, ProjectScan } from "./projects";
export { Boards, empty_board, board_with_card, board_with_assistant_session } from "./board";
export type * from "./board-types";
export * from "./git";
export { append_event, read_log, read_new_events, type NewEvents } from "./events/logs";
export type { EventLine } from "./events/lines";
export { tail_events, LogTail, type TailHandler, type TailOptions } from "./events/tail";
export {
  hook_sub_state,
  hook_blocked_by,
  is_edit_hook,
  is_live_session_hook,
  last_session_id,
  check_session_id,
  turn_ended,
  read_hook_state,
  type SubState,
  type HookState,
  type BlockedFacts,
} from "./events/hooks";
export { watch_debounced } from "./watch";
export {
  install_agent_files,
  type CardHookSettings,
  write_hook_settings,
  write_codex_hooks,
  write_codex_card_files,
  write_action_codex_home,
  remove_stale_hook_settings,
} from "./agent/install";
export { codex_config_text, toml_string, type CodexDefaults } from "./agent/codex-config";
export { shell_quote, hook_command } from "./agent/hook-settings";
export { instructions_text } from "./agent/instructions";
export {
  AgentModels,
  default_model,
  codex_user_defaults,
  claude_user_model,
  claude_trusted_folders,
  read_default_models,
} from "./agent/user-config";
export { migrate_board_layout, type MigrationResult } from "./migration";
export { card_env, project_env } from "./env";
export { refresh_project_worktrees } from "./worktrees";
