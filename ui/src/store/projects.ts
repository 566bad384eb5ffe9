import { exists, read_dir, read_text_file } from "../bridge/fs";
import { join } from "../bridge/path";
import { error_text } from "../bridge/transport";
import { write_atomic } from "./atomic";
import { new_id } from "./ids";
import { check_record, file_json, misread_frame, problems_text, refuse_misread } from "./checked-records";
import { parse_object } from "./json";
import { project_file, projects_dir } from "./paths";
import { PROJECT_SHAPE } from "./record-shapes";
import type { StateRoot } from "./root";

export interface Repo {
  name: string;
  path: string;
  defaultBranch: string;
  setup?: string;
  [key: string]: unknown;
}

export interface CustomColumn {
  id: string;
  name: string;
  after: "review" | "approved";
  runs?: string;
}

export interface ActionParam {
  name: string;
  default?: string;
}

export interface Action {
  kind?: "merge" | "command" | "prompt";
  name: string;
  showIn?: string[];
  merge?: string;
  from?: string;
  repos?: string[];
  command?: string;
  repo?: string;
  prompt?: string;
  agent?: "codex";
  model?: string;
  needsWorktree?: false;
  params?: ActionParam[];
  [key: string]: unknown;
}

/** A project's record: its id (the directory name, never stored) and the keys of project.json. */
export interface Project {
  id: string;
  name: string;
  repos: Repo[];
  ticketBranch?: string;
  assistantInstructions?: string;
  taskInstructions?: string;
  assistantAllow?: string[];
  actions?: Action[];
  columns?: CustomColumn[];
  reviewRuns?: string;
  env?: Record<string, string>;
  assistantAgent?: "claude" | "codex";
  assistantModel?: string;
  [key: string]: unknown;
}

/** A project directory whose project.json could not be read. */
export interface BrokenProject {
  id: string;
  error: string;
}

export interface ProjectScan {
  projects: Project[];
  broken: BrokenProject[];
  /** What is wrong with the files, each naming its file: the broken ones and fields of the wrong type. */
  problems: string[];
}

/**
 * Every project on the machine, sorted by name; a project.json that cannot be read or
 * parsed is set aside in `broken` instead of hiding the others. A field of the wrong type is
 * read as its stand-in and written back as it was (see checked-records.ts).
 */
export async function scan_projects(root: StateRoot): Promise<ProjectScan> {
  const dir = await projects_dir(root);
  const projects: Project[] = [];
  const broken: BrokenProject[] = [];
  const problems: string[] = [];
  for (const entry of await read_dir(dir)) {
    if (!entry.isDirectory) continue;
    const file = await join(dir, entry.name, "project.json");
    if (!(await exists(file))) continue;
    let stored;
    try {
      stored = parse_object(await read_text_file(file), file);
    } catch (error) {
      broken.push({ id: entry.name, error: error_text(error) });
      problems.push(`${file} cannot be read: ${error_text(error)}. The project is left out until it can be.`);
      continue;
    }
    const checked = check_record(stored, PROJECT_SHAPE);
    const misread = misread_frame(checked.record);
    const other = checked.problems.filter((problem) => !misread.includes(problem));
    if (misread.length > 0) problems.push(`${file}: ${problems_text(misread)}. The project is read without it and the file is not written until that is mended.`);
    if (other.length > 0) problems.push(`${file}: ${problems_text(other)}. The project is read without it and the file keeps its value until the project is changed.`);
    projects.push({ id: entry.name, ...checked.record } as Project);
  }
  return { projects: by_name(projects), broken, problems };
}

/** The projects sorted by name, as a listing gives them. */
export function by_name(projects: readonly Project[]): Project[] {
  const collator = new Intl.Collator();
  return [...projects].sort((a, b) => collator.compare(String(a.name), String(b.name)));
}

/** Every readable project, sorted by name; each unreadable one is passed to `report`. */
export async function list_projects(root: StateRoot, report?: (broken: BrokenProject) => void): Promise<Project[]> {
  const { projects, broken } = await scan_projects(root);
  if (report) broken.forEach(report);
  return projects;
}

export async function create_project(root: StateRoot, repo: Repo, name: string = repo.name): Promise<Project> {
  const project: Project = { id: new_id(), name, repos: [repo] };
  await save_project(root, project);
  return project;
}

/** Writes the project's record, unless its file as it is now holds what the app cannot read. */
export async function save_project(root: StateRoot, project: Project): Promise<void> {
  const { id, ...stored } = project;
  const file = await project_file(root, id);
  if (await exists(file)) refuse_misread(file, check_record(parse_object(await read_text_file(file), file), PROJECT_SHAPE).record ?? {});
  await write_atomic(file, file_json(stored));
}
