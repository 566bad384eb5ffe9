import { invoke } from "../bridge/invoke";
import { exists, mkdir } from "../bridge/fs";
import { home_directory, join } from "../bridge/path";

/** The state root of this window, set once by `resolveHome`. */
let state_root: string | undefined;
/** The project whose board the main window shows. */
let open_project: string | undefined;

/**
 * Sets the state root: the backend's answer when VARNOK_HOME names one (the backend has then
 * admitted it to the file scope), else ".varnok" in the user's home directory.
 */
export async function resolveHome(): Promise<void> {
  const override = await invoke<string | null>("varnok_home");
  state_root = override ?? (await join(await home_directory(), ".varnok"));
}

function root(): string {
  if (state_root === undefined) throw new Error("A path was built before resolveHome() had run.");
  return state_root;
}

/** The state root joined with the components; creates nothing. */
export async function home_path(...parts: string[]): Promise<string> {
  return join(root(), ...parts);
}

/** `home_path`, with the directory created (with its parents) when missing. */
export async function home_dir(...parts: string[]): Promise<string> {
  const dir = await home_path(...parts);
  if (!(await exists(dir))) await mkdir(dir, { recursive: true });
  return dir;
}

/** A file in a directory under the root; the directory is created when missing. */
export async function home_file(dir_parts: string[], name: string): Promise<string> {
  return join(await home_dir(...dir_parts), name);
}

export function set_current_project(project_id: string): void {
  open_project = project_id;
}

export function open_project_id(): string | undefined {
  return open_project;
}

export function current_project(): string {
  if (open_project === undefined) throw new Error("No project is open.");
  return open_project;
}

/** Forgets the root and the open project, as a fresh window starts. For tests. */
export function reset_window_state(): void {
  state_root = undefined;
  open_project = undefined;
}
