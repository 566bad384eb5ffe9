import { AgentModels } from "./agent/user-config";
import { Boards } from "./board";
import { KeptLogs } from "./events/tail";
import { migrate_board_layout, type MigrationResult } from "./migration";
import { resolveHome, type StateRoot } from "./root";
import { Settings } from "./settings";

/**
 * The data layer of one window: its state root, and what the window keeps of the files
 * below it (the board write chain and cache, the settings chain, the Codex model list, the
 * project logs followed while their projects have tabs).
 * Made once per window and handed to whatever reads or writes the state root; nothing in
 * the data layer holds state of its own.
 */
export class AppStore {
  readonly boards: Boards;
  readonly settings: Settings;
  readonly agent_models = new AgentModels();
  readonly kept_logs: KeptLogs;
  private migration: Promise<MigrationResult> | undefined;

  constructor(readonly root: StateRoot) {
    this.boards = new Boards(root);
    this.settings = new Settings(root);
    this.kept_logs = new KeptLogs(root);
  }

  /** The data layer on the state root the backend names for this window. */
  static async open(): Promise<AppStore> {
    return new AppStore(await resolveHome());
  }

  /** Moves an old single-repository board into a project; runs once, later calls answer the first result. */
  migrate_board_layout(): Promise<MigrationResult> {
    this.migration ??= migrate_board_layout(this);
    return this.migration;
  }
}
