import { home_directory, join } from "../bridge/path";
import { slug } from "./names";
import type { StateRoot } from "./root";

/**
 * Builders of every path under the state root. Directory builders create the directory,
 * file builders the directory that holds the file. A builder that needs more than a project
 * id takes a record, so ids cannot change places unnoticed.
 */

export const ASSISTANT_LOG = "assistant";
export const PROJECT_LOG = "_project";
const PROJECT_WORK = "_project";

/** A card of a project. */
export interface ProjectCard {
  project: string;
  card: string;
}

/** A repository of a project, by its name in project.json. */
export interface ProjectRepo {
  project: string;
  repo: string;
}

/** A card's share of one repository. */
export interface CardRepo extends ProjectCard {
  repo: string;
}

/** An action of a project, by its name. */
export interface ProjectAction {
  project: string;
  action: string;
}

export interface ActionRepo extends ProjectAction {
  repo: string;
}

/** An event log of a project: a card id, ASSISTANT_LOG or PROJECT_LOG. */
export interface ProjectLog {
  project: string;
  log: string;
}

/** Whether the value stays one path component inside its directory. */
export function is_path_component(value: string): boolean {
  return value !== "" && value !== "." && value !== ".." && !/[/\\]/.test(value);
}

/** Refuses a value that would not stay one path component inside its directory. */
function component(label: string, value: string): string {
  if (!is_path_component(value)) throw new Error(`not a ${label}: ${value}`);
  return value;
}

function project_parts(project: string, ...parts: string[]): string[] {
  return ["projects", component("project id", project), ...parts];
}

function card_work_parts({ project, card }: ProjectCard, ...parts: string[]): string[] {
  return project_parts(project, "work", component("card id", card), ...parts);
}

/** An action's folder name: the slug of its name, or "action". */
function action_folder(action: string): string {
  return slug(action) || "action";
}

const repo_name = (repo: string) => component("repository name", repo);

export const settings_file = (root: StateRoot) => root.home_file([], "active.json");
/** The settings file's path, its folder not made. */
export const settings_path = (root: StateRoot) => root.home_path("active.json");
export const last_screen_file = (root: StateRoot) => root.home_file([], "last-screen.json");
export const mcp_config_file = (root: StateRoot) => root.home_file([], "mcp.json");
export const instructions_file = (root: StateRoot) => root.home_file([], "agent-instructions.md");
export const bin_dir = (root: StateRoot) => root.home_dir("bin");
export const bin_file = async (root: StateRoot, script: string) => root.home_file(["bin"], component("script name", script));
export const codex_dir = (root: StateRoot) => root.home_dir("codex");
export const codex_file = async (root: StateRoot, name: string) => root.home_file(["codex"], component("file name", name));
export const action_codex_dir = (root: StateRoot) => root.home_dir("codex-action");
export const action_codex_config_file = (root: StateRoot) => root.home_file(["codex-action"], "config.toml");
export const projects_dir = (root: StateRoot) => root.home_dir("projects");

export const project_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project));
/** The project's folder, or a path inside it, built without creating anything (for counting and removing). */
export const project_path = async (root: StateRoot, project: string, ...parts: string[]) => root.home_path(...project_parts(project, ...parts));
export const project_file = async (root: StateRoot, project: string) => root.home_file(project_parts(project), "project.json");
export const board_file = async (root: StateRoot, project: string) => root.home_file(project_parts(project), "board.json");
export const events_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project, "events"));

/** events/<log>.jsonl */
export const event_log_file = async (root: StateRoot, { project, log }: ProjectLog) =>
  root.home_file(project_parts(project, "events"), `${component("log name", log)}.jsonl`);
/** events/<log>.jsonl, built without creating anything (for a log a listing of its folder found). */
export const event_log_path = async (root: StateRoot, { project, log }: ProjectLog) =>
  root.home_path(...project_parts(project, "events"), `${component("log name", log)}.jsonl`);
/** The name of a log's file in the events folder. */
export const event_log_name = (log: string) => `${component("log name", log)}.jsonl`;
/** hooks/<card>.json: a Claude Code card's settings. */
export const hook_settings_file = async (root: StateRoot, { project, card }: ProjectCard) =>
  root.home_file(project_parts(project, "hooks"), `${component("card id", card)}.json`);
/** reviews/<card>/ */
export const reviews_dir = async (root: StateRoot, { project, card }: ProjectCard) =>
  root.home_dir(...project_parts(project, "reviews", component("card id", card)));

/** work/<card>/ */
export const card_work_dir = async (root: StateRoot, card: ProjectCard) => root.home_dir(...card_work_parts(card));
/** work/<card>/<repo>, the card's worktree of a repository. */
export const card_worktree_dir = async (root: StateRoot, at: CardRepo) => root.home_file(card_work_parts(at), repo_name(at.repo));
/** work/<card>/.setup-<repo>, the marker of that worktree's finished setup. */
/** The card's worktree of a repository, built without creating anything (for reading and removing). */
export const card_worktree_path = async (root: StateRoot, at: CardRepo) => root.home_path(...card_work_parts(at), repo_name(at.repo));
export const setup_marker_file = async (root: StateRoot, at: CardRepo) =>
  root.home_file(card_work_parts(at), `.setup-${repo_name(at.repo)}`);
/** work/<card>/_scratch/ */
export const card_scratch_dir = async (root: StateRoot, card: ProjectCard) => root.home_dir(...card_work_parts(card, "_scratch"));

export const merge_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project, "work", "_merge"));
export const merge_worktree_dir = async (root: StateRoot, { project, repo }: ProjectRepo) =>
  root.home_file(project_parts(project, "work", "_merge"), repo_name(repo));
export const action_dir = async (root: StateRoot, { project, action }: ProjectAction) =>
  root.home_dir(...project_parts(project, "work", "_actions", action_folder(action)));
export const action_worktree_dir = async (root: StateRoot, { project, action, repo }: ActionRepo) =>
  root.home_file(project_parts(project, "work", "_actions", action_folder(action)), repo_name(repo));

export const project_work_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project, "work", PROJECT_WORK));
export const project_scratch_dir = async (root: StateRoot, project: string) =>
  root.home_dir(...project_parts(project, "work", PROJECT_WORK, "_scratch"));
export const project_action_worktree_dir = async (root: StateRoot, { project, action, repo }: ActionRepo) =>
  root.home_file(project_parts(project, "work", PROJECT_WORK, action_folder(action)), repo_name(repo));
export const project_repos_dir = async (root: StateRoot, project: string) =>
  root.home_dir(...project_parts(project, "work", PROJECT_WORK, "_repos"));
export const project_repo_worktree_dir = async (root: StateRoot, { project, repo }: ProjectRepo) =>
  root.home_file(project_parts(project, "work", PROJECT_WORK, "_repos"), repo_name(repo));
export const project_setup_marker_file = async (root: StateRoot, { project, repo }: ProjectRepo) =>
  root.home_file(project_parts(project, "work", PROJECT_WORK, "_repos"), `.setup-${repo_name(repo)}`);

export const assistant_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project, "assistant"));
export const assistant_file = async (root: StateRoot, { project, repo }: ProjectRepo) =>
  root.home_file(project_parts(project, "assistant"), repo_name(repo));
export const assistant_scratch_dir = async (root: StateRoot, project: string) =>
  root.home_dir(...project_parts(project, "assistant", "_scratch"));
export const assistant_settings_file = async (root: StateRoot, project: string) =>
  root.home_file(project_parts(project), "assistant-settings.json");
export const assistant_instructions_file = async (root: StateRoot, project: string) =>
  root.home_file(project_parts(project), "assistant-instructions.md");
/** The assistant's own MCP configuration: the server with the assistant role's variables. */
export const assistant_mcp_config_file = async (root: StateRoot, project: string) =>
  root.home_file(project_parts(project), "assistant-mcp.json");
export const project_codex_dir = async (root: StateRoot, project: string) => root.home_dir(...project_parts(project, "codex"));
export const project_codex_file = async (root: StateRoot, { project, name }: { project: string; name: string }) =>
  root.home_file(project_parts(project, "codex"), component("file name", name));

export interface CardFilePaths {
  events: string;
  hooks: string;
  reviews: string;
  work: string;
}

/** The four per-card paths, built without creating anything; used to delete a card's files. */
export async function card_file_paths(root: StateRoot, { project, card }: ProjectCard): Promise<CardFilePaths> {
  const id = component("card id", card);
  const parts = project_parts(project);
  return {
    events: await root.home_path(...parts, "events", `${id}.jsonl`),
    hooks: await root.home_path(...parts, "hooks", `${id}.json`),
    reviews: await root.home_path(...parts, "reviews", id),
    work: await root.home_path(...parts, "work", id),
  };
}

/** The transcript Claude Code keeps for a session run in a working directory. */
export async function claude_transcript_file({ cwd, session }: { cwd: string; session: string }): Promise<string> {
  const folder = Array.from(cwd, (ch) => (/^[A-Za-z0-9]$/.test(ch) ? ch : "-")).join("");
  return join(await home_directory(), ".claude", "projects", folder, `${component("session id", session)}.jsonl`);
}
