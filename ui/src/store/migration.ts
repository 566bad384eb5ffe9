import { allow_dir } from "../backend/application";
import { list_sessions } from "../backend/sessions";
import { exists, read_text_file, remove, rename, write_text_file } from "../bridge/fs";
import { join } from "../bridge/path";
import { error_text } from "../bridge/transport";
import type { Boards } from "./board";
import type { Board, Task } from "./board-types";
import { git_raw, git_text } from "./git";
import { new_id } from "./ids";
import { is_object, parse_object, type JsonObject } from "./json";
import { card_worktree_dir, project_dir } from "./paths";
import { save_project, type Repo } from "./projects";
import type { StateRoot } from "./root";
import type { Settings } from "./settings";

/**
 * The move of the old single-repository board at the state root into a project. A window
 * runs it once, through `AppStore.migrate_board_layout`; the caller opens the project made.
 */

export type MigrationResult = { done: false; reason: string } | { done: true; projectId: string; moved: string[] };

/** Where the move writes: the state root's files, the new project's board and the settings it carries over. */
export interface MigrationTarget {
  root: StateRoot;
  boards: Boards;
  settings: Settings;
}

const MOVED_DIRECTORIES = ["events", "reviews", "hooks"];
/** Holds the id of the project a migration began, so a migration that stopped resumes into it. */
const MIGRATING_MARKER = "board.json.migrating";

function not_done(reason: string): MigrationResult {
  return { done: false, reason };
}

function sessions_running(count: number): string {
  const sessions = count === 1 ? "session is" : "sessions are";
  return `${count} ${sessions} still running. Migration moves the worktrees they are working in, so let them finish first.`;
}

export async function migrate_board_layout({ root, boards, settings }: MigrationTarget): Promise<MigrationResult> {
  const old_file = await root.home_path("board.json");
  if (!(await exists(old_file))) return not_done("nothing to migrate");
  const old = parse_object(await read_text_file(old_file), old_file);
  if (old.version !== 1) return not_done("already migrated");
  const sessions = await list_sessions();
  if (sessions.length > 0) return not_done(sessions_running(sessions.length));
  const repo_path = typeof old.repo === "string" ? old.repo : "";
  if (!repo_path) return not_done("the old board has no repository");

  const { id, resumed } = await migrating_project(root);
  const repo: Repo = { name: repo_path.split("/").filter(Boolean).pop() ?? "project", path: repo_path, defaultBranch: "" };
  const dir = await project_dir(root, id);
  repo.defaultBranch = await git_text(repo_path, ["symbolic-ref", "--short", "HEAD"]).catch(() => "main");
  await save_project(root, { id, name: repo.name, repos: [repo] });

  const old_cards = (Array.isArray(old.tasks) ? old.tasks : []).filter(is_object);
  const has_worktree = new Map<JsonObject, boolean>();
  const moved: string[] = [];
  for (const card of old_cards) {
    const outcome = await move_worktree(root, card, { project: id, repo, resumed });
    if (typeof outcome === "string") return not_done(outcome);
    has_worktree.set(card, outcome);
    if (outcome) moved.push(`${card.id}/${repo.name}`);
  }

  await move_directories(root, dir);
  const tasks = old_cards.map((card) => new_card(card, repo, has_worktree.get(card)!));
  await boards.save_board(id, new_board(old, tasks));
  if (typeof old.maxConcurrent === "number" && old.maxConcurrent !== 0) await settings.set_max_concurrent(old.maxConcurrent);
  await rename(old_file, await root.home_path("board.json.pre-projects"));
  await settings.set_active_project(id);
  await remove(await root.home_path(MIGRATING_MARKER));
  return { done: true, projectId: id, moved };
}

/** Moves the old events, reviews and hooks folders into the project. */
async function move_directories(root: StateRoot, project_dir: string): Promise<void> {
  for (const name of MOVED_DIRECTORIES) {
    const from = await root.home_path(name);
    if (await exists(from)) await rename(from, await join(project_dir, name));
  }
}

/** The project a stopped migration began, or a new one recorded as begun. */
async function migrating_project(root: StateRoot): Promise<{ id: string; resumed: boolean }> {
  const marker = await root.home_path(MIGRATING_MARKER);
  if (await exists(marker)) {
    const id = (await read_text_file(marker)).trim();
    if (/^[0-9a-f]{8}$/.test(id)) return { id, resumed: true };
  }
  const id = new_id();
  await write_text_file(marker, id + "\n");
  return { id, resumed: false };
}

/**
 * Whether an old worktree is still there. It lies wherever it was made, outside the pages'
 * file scope, so the window asks to reach it first; a path that is no directory is gone.
 */
async function old_worktree_exists(path: string): Promise<boolean> {
  try {
    await allow_dir(path);
    return true;
  } catch (error) {
    if (error_text(error).startsWith("not a directory: ")) return false;
    throw error;
  }
}

/**
 * Moves an old card's worktree into the project's work area. Answers whether the card keeps
 * a worktree, or the reason the migration stops. A worktree that an earlier, stopped run
 * already moved is found at its new place.
 */
async function move_worktree(
  root: StateRoot,
  card: JsonObject,
  { project, repo, resumed }: { project: string; repo: Repo; resumed: boolean },
): Promise<boolean | string> {
  const old_path = typeof card.worktree === "string" ? card.worktree : "";
  if (!old_path) return false;
  const target = () => card_worktree_dir(root, { project, card: String(card.id), repo: repo.name });
  if (!(await old_worktree_exists(old_path))) return resumed && (await exists(await target()));
  const out = await git_raw(repo.path, ["worktree", "move", old_path, await target()]);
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
