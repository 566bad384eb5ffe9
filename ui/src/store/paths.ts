import { home_directory, join } from "../bridge/path";
import { slug } from "./names";
import { current_project, home_dir, home_file, home_path } from "./root";

/**
 * Builders of every path under the state root. Directory builders create the directory,
 * file builders the directory that holds the file. Forms marked "open project allowed"
 * take the project id as an optional first argument and use the open project without it.
 */

export const ASSISTANT_LOG = "assistant";
export const PROJECT_LOG = "_project";
const PROJECT_WORK = "_project";

/** Refuses a value that would not stay one path component inside its directory. */
function component(label: string, value: string): string {
  if (value === "" || value === "." || value === ".." || /[/\\]/.test(value)) {
    throw new Error(`not a ${label}: ${value}`);
  }
  return value;
}

/** Splits the arguments of a builder whose project id may be left out. */
function with_project<T extends string[]>(args: string[], rest: number): [string, ...T] {
  const project = args.length > rest ? args[0] : current_project();
  return [project, ...(args.slice(args.length - rest) as T)];
}

function project_parts(project_id: string, ...parts: string[]): string[] {
  return ["projects", component("project id", project_id), ...parts];
}

/** An action's folder name: the slug of its name, or "action". */
function action_folder(action: string): string {
  return slug(action) || "action";
}

export const settings_file = async () => home_file([], "active.json");
export const mcp_config_file = async () => home_file([], "mcp.json");
export const instructions_file = async () => home_file([], "agent-instructions.md");
export const bin_dir = async () => home_dir("bin");
export const bin_file = async (script: string) => home_file(["bin"], component("script name", script));
export const codex_dir = async () => home_dir("codex");
export const codex_file = async (name: string) => home_file(["codex"], component("file name", name));
export const action_codex_dir = async () => home_dir("codex-action");
export const action_codex_config_file = async () => home_file(["codex-action"], "config.toml");
export const projects_dir = async () => home_dir("projects");
export const project_dir = async (project_id: string) => home_dir(...project_parts(project_id));
export const project_file = async (project_id: string) => home_file(project_parts(project_id), "project.json");
export const events_dir = async (project_id: string) => home_dir(...project_parts(project_id, "events"));

/** board.json of a project (open project allowed). */
export async function board_file(project_id?: string): Promise<string> {
  return home_file(project_parts(project_id ?? current_project()), "board.json");
}

/** events/<log>.jsonl (open project allowed). */
export function event_log_file(log: string): Promise<string>;
export function event_log_file(project_id: string, log: string): Promise<string>;
export async function event_log_file(...args: string[]): Promise<string> {
  const [p, log] = with_project<[string]>(args, 1);
  return home_file(project_parts(p, "events"), `${component("log name", log)}.jsonl`);
}

/** hooks/<card>.json (open project allowed). */
export function hook_settings_file(card_id: string): Promise<string>;
export function hook_settings_file(project_id: string, card_id: string): Promise<string>;
export async function hook_settings_file(...args: string[]): Promise<string> {
  const [p, card] = with_project<[string]>(args, 1);
  return home_file(project_parts(p, "hooks"), `${component("card id", card)}.json`);
}

/** reviews/<card>/ of the open project. */
export async function reviews_dir(card_id: string): Promise<string> {
  return home_dir(...project_parts(current_project(), "reviews", component("card id", card_id)));
}

/** work/<card>/ (open project allowed). */
export function card_work_dir(card_id: string): Promise<string>;
export function card_work_dir(project_id: string, card_id: string): Promise<string>;
export async function card_work_dir(...args: string[]): Promise<string> {
  const [p, card] = with_project<[string]>(args, 1);
  return home_dir(...project_parts(p, "work", component("card id", card)));
}

/** work/<card>/<repo>, the card's worktree of a repository (open project allowed). */
export function card_worktree_dir(card_id: string, repo: string): Promise<string>;
export function card_worktree_dir(project_id: string, card_id: string, repo: string): Promise<string>;
export async function card_worktree_dir(...args: string[]): Promise<string> {
  const [p, card, repo] = with_project<[string, string]>(args, 2);
  return home_file(project_parts(p, "work", component("card id", card)), component("repository name", repo));
}

/** work/<card>/_scratch/ (open project allowed). */
export function card_scratch_dir(card_id: string): Promise<string>;
export function card_scratch_dir(project_id: string, card_id: string): Promise<string>;
export async function card_scratch_dir(...args: string[]): Promise<string> {
  const [p, card] = with_project<[string]>(args, 1);
  return home_dir(...project_parts(p, "work", component("card id", card), "_scratch"));
}

export const setup_marker_file = async (project_id: string, card_id: string, repo: string) =>
  home_file(project_parts(project_id, "work", component("card id", card_id)), `.setup-${component("repository name", repo)}`);
export const merge_dir = async (project_id: string) => home_dir(...project_parts(project_id, "work", "_merge"));
export const merge_worktree_dir = async (project_id: string, repo: string) =>
  home_file(project_parts(project_id, "work", "_merge"), component("repository name", repo));
export const action_dir = async (project_id: string, action: string) =>
  home_dir(...project_parts(project_id, "work", "_actions", action_folder(action)));
export const action_worktree_dir = async (project_id: string, action: string, repo: string) =>
  home_file(project_parts(project_id, "work", "_actions", action_folder(action)), component("repository name", repo));
export const project_work_dir = async (project_id: string) => home_dir(...project_parts(project_id, "work", PROJECT_WORK));
export const project_scratch_dir = async (project_id: string) =>
  home_dir(...project_parts(project_id, "work", PROJECT_WORK, "_scratch"));
export const project_action_worktree_dir = async (project_id: string, action: string, repo: string) =>
  home_file(project_parts(project_id, "work", PROJECT_WORK, action_folder(action)), component("repository name", repo));
export const project_repos_dir = async (project_id: string) => home_dir(...project_parts(project_id, "work", PROJECT_WORK, "_repos"));
export const project_repo_worktree_dir = async (project_id: string, repo: string) =>
  home_file(project_parts(project_id, "work", PROJECT_WORK, "_repos"), component("repository name", repo));
export const project_setup_marker_file = async (project_id: string, repo: string) =>
  home_file(project_parts(project_id, "work", PROJECT_WORK, "_repos"), `.setup-${component("repository name", repo)}`);
export const assistant_dir = async (project_id: string) => home_dir(...project_parts(project_id, "assistant"));
export const assistant_file = async (project_id: string, repo: string) =>
  home_file(project_parts(project_id, "assistant"), component("repository name", repo));
export const assistant_scratch_dir = async (project_id: string) => home_dir(...project_parts(project_id, "assistant", "_scratch"));
export const assistant_settings_file = async (project_id: string) => home_file(project_parts(project_id), "assistant-settings.json");
export const assistant_instructions_file = async (project_id: string) =>
  home_file(project_parts(project_id), "assistant-instructions.md");
export const project_codex_dir = async (project_id: string) => home_dir(...project_parts(project_id, "codex"));
export const project_codex_file = async (project_id: string, name: string) =>
  home_file(project_parts(project_id, "codex"), component("file name", name));

export interface CardFilePaths {
  events: string;
  hooks: string;
  reviews: string;
  work: string;
}

/** The four per-card paths, built without creating anything; used to delete a card's files. */
export async function card_file_paths(project_id: string, card_id: string): Promise<CardFilePaths> {
  const card = component("card id", card_id);
  const parts = project_parts(project_id);
  return {
    events: await home_path(...parts, "events", `${card}.jsonl`),
    hooks: await home_path(...parts, "hooks", `${card}.json`),
    reviews: await home_path(...parts, "reviews", card),
    work: await home_path(...parts, "work", card),
  };
}

/** The transcript Claude Code keeps for a session run in a working directory. */
export async function claude_transcript_file(cwd: string, session_id: string): Promise<string> {
  const folder = Array.from(cwd, (ch) => (/^[A-Za-z0-9]$/.test(ch) ? ch : "-")).join("");
  return join(await home_directory(), ".claude", "projects", folder, `${component("session id", session_id)}.jsonl`);
}
