import { exists, read_text_file, remove, rename, write_text_file } from "../bridge/fs";
import { join } from "../bridge/path";
import { save_board } from "./board";
import type { Board, Task } from "./board-types";
import { list_sessions } from "./commands";
import { git_raw, git_text } from "./git";
import { new_id } from "./ids";
import { is_object, parse_object, type JsonObject } from "./json";
import { card_worktree_dir, project_dir } from "./paths";
import { save_project, type Repo } from "./projects";
import { home_path, set_current_project } from "./root";
import { set_active_project, set_max_concurrent } from "./settings";

/** The move of the old single-repository board at the state root into a project. */

export type MigrationResult = { done: false; reason: string } | { done: true; projectId: string; moved: string[] };

const MOVED_DIRECTORIES = ["events", "reviews", "hooks"];
/** Holds the id of the project a migration began, so a migration that stopped resumes into it. */
const MIGRATING_MARKER = "board.json.migrating";

let migration: Promise<MigrationResult> | undefined;

/** Runs once per window; a later call answers the first call's result. */
export function migrate_board_layout(): Promise<MigrationResult> {
  migration ??= migrate();
  return migration;
}

function not_done(reason: string): MigrationResult {
  return { done: false, reason };
}

function sessions_running(count: number): string {
  const sessions = count === 1 ? "session is" : "sessions are";
  return `${count} ${sessions} still running. Migration moves the worktrees they are working in, so let them finish first.`;
}

async function migrate(): Promise<MigrationResult> {
  const old_file = await home_path("board.json");
  if (!(await exists(old_file))) return not_done("nothing to migrate");
  const old = parse_object(await read_text_file(old_file), old_file);
  if (old.version !== 1) return not_done("already migrated");
  const sessions = await list_sessions();
  if (sessions.length > 0) return not_done(sessions_running(sessions.length));
  const repo_path = typeof old.repo === "string" ? old.repo : "";
  if (!repo_path) return not_done("the old board has no repository");

  const { id, resumed } = await migrating_project();
  const repo: Repo = { name: repo_path.split("/").filter(Boolean).pop() ?? "project", path: repo_path, defaultBranch: "" };
  const dir = await project_dir(id);
  set_current_project(id);
  repo.defaultBranch = await git_text(repo_path, ["symbolic-ref", "--short", "HEAD"]).catch(() => "main");
  await save_project({ id, name: repo.name, repos: [repo] });

  const old_cards = (Array.isArray(old.tasks) ? old.tasks : []).filter(is_object);
  const has_worktree = new Map<JsonObject, boolean>();
  const moved: string[] = [];
  for (const card of old_cards) {
    const outcome = await move_worktree(card, id, repo, resumed);
    if (typeof outcome === "string") return not_done(outcome);
    has_worktree.set(card, outcome);
    if (outcome) moved.push(`${card.id}/${repo.name}`);
  }

  await move_directories(dir);
  const tasks = old_cards.map((card) => new_card(card, repo, has_worktree.get(card)!));
  await save_board(new_board(old, tasks), id);
  if (typeof old.maxConcurrent === "number" && old.maxConcurrent !== 0) await set_max_concurrent(old.maxConcurrent);
  await rename(old_file, await home_path("board.json.pre-projects"));
  await set_active_project(id);
  await remove(await home_path(MIGRATING_MARKER));
  return { done: true, projectId: id, moved };
}

/** Moves the old events, reviews and hooks folders into the project. */
async function move_directories(project_dir: string): Promise<void> {
  for (const name of MOVED_DIRECTORIES) {
    const from = await home_path(name);
    if (await exists(from)) await rename(from, await join(project_dir, name));
  }
}

/** The project a stopped migration began, or a new one recorded as begun. */
async function migrating_project(): Promise<{ id: string; resumed: boolean }> {
  const marker = await home_path(MIGRATING_MARKER);
  if (await exists(marker)) {
    const id = (await read_text_file(marker)).trim();
    if (/^[0-9a-f]{8}$/.test(id)) return { id, resumed: true };
  }
  const id = new_id();
  await write_text_file(marker, id + "\n");
  return { id, resumed: false };
}

/**
 * Moves an old card's worktree into the project's work area. Answers whether the card keeps
 * a worktree, or the reason the migration stops. A worktree that an earlier, stopped run
 * already moved is found at its new place.
 */
async function move_worktree(card: JsonObject, project_id: string, repo: Repo, resumed: boolean): Promise<boolean | string> {
  const old_path = typeof card.worktree === "string" ? card.worktree : "";
  if (!old_path) return false;
  const card_id = String(card.id);
  if (!(await exists(old_path))) {
    return resumed && (await exists(await card_worktree_dir(project_id, card_id, repo.name)));
  }
  const target = await card_worktree_dir(project_id, card_id, repo.name);
  const out = await git_raw(repo.path, ["worktree", "move", old_path, target]);
  if (out.code !== 0) return `could not move ${old_path}: ${out.stderr.trim()}`;
  return true;
}

/** The old card without its single-repository keys, followed by their project-layout forms. */
function new_card(card: JsonObject, repo: Repo, has_worktree: boolean): Task {
  const { worktree: _worktree, base, repo: _repo, started, ...kept } = card;
  return {
    ...kept,
    repos: [repo.name],
    baseByRepo: { [repo.name]: typeof base === "string" && base ? base : repo.defaultBranch },
    started: started !== false && has_worktree,
  } as Task;
}

/** The new board: version, the old width when it had one, then the cards. */
function new_board(old: JsonObject, tasks: Task[]): Board {
  return { version: 2, boardWidth: old.boardWidth as number | undefined, tasks };
}

/** Forgets this window's migration result. For tests. */
export function reset_migration(): void {
  migration = undefined;
}
