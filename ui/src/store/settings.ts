import { exists, read_text_file } from "../bridge/fs";
import { write_atomic } from "./atomic";
import { WriteChain } from "./chain";
import { parse_object, pretty_json, type JsonObject } from "./json";
import { board_file, settings_file } from "./paths";
import { scan_projects } from "./projects";

export interface PanelSize {
  width: number;
  height: number;
}

export interface AppSettings {
  activeProjectId?: string | null;
  openProjectIds?: string[];
  zoom?: number;
  maxConcurrent?: number;
  passLevers?: boolean;
  notify?: boolean;
  fileAnywhere?: string;
  panelSize?: PanelSize | null;
  introduced?: boolean;
  [key: string]: unknown;
}

export const DEFAULT_FILE_ANYWHERE = "CommandOrControl+Alt+Shift+N";
const DEFAULT_MAX_CONCURRENT = 3;

/**
 * Every read-change-write of active.json runs on this chain, so overlapping setters never
 * lose one another's change; reads queue behind the writes already asked for.
 */
const settings_chain = new WriteChain();

async function read_settings_file(): Promise<AppSettings> {
  const file = await settings_file();
  if (!(await exists(file))) return {};
  return parse_object(await read_text_file(file), file) as AppSettings;
}

/** Written through a temporary file and a rename, so a reader never sees half a file. */
async function write_settings_file(settings: AppSettings): Promise<void> {
  await write_atomic(await settings_file(), pretty_json(settings));
}

/** Sets one key in place, or appends it when new. */
function with_key(settings: AppSettings, key: string, value: unknown): AppSettings {
  return { ...settings, [key]: value };
}

function update(change: (settings: AppSettings) => AppSettings): Promise<void> {
  return settings_chain.run(async () => write_settings_file(await change(await read_settings_file())));
}

export function read_settings(): Promise<AppSettings> {
  return settings_chain.run(read_settings_file);
}

export function write_settings(settings: AppSettings): Promise<void> {
  return settings_chain.run(() => write_settings_file(settings));
}

function setter<K extends keyof AppSettings & string>(key: K) {
  return (value: AppSettings[K]): Promise<void> => update((settings) => with_key(settings, key, value));
}

export const set_active_project = setter("activeProjectId");
export const set_open_projects = setter("openProjectIds");
export const set_zoom = setter("zoom");
export const set_max_concurrent = setter("maxConcurrent");
export const set_pass_levers = setter("passLevers");
export const set_notify = setter("notify");
export const set_file_anywhere = setter("fileAnywhere");
export const set_panel_size = setter("panelSize");

function getter<T>(read: (settings: AppSettings) => T) {
  return async (): Promise<T> => read(await read_settings());
}

export const get_active_project = getter((s) => s.activeProjectId ?? null);
export const get_open_projects = getter((s) => s.openProjectIds ?? []);
export const get_zoom = getter((s) => s.zoom ?? 1);
export const get_pass_levers = getter((s) => s.passLevers ?? false);
export const get_notify = getter((s) => s.notify ?? true);
export const get_file_anywhere = getter((s) => s.fileAnywhere ?? DEFAULT_FILE_ANYWHERE);
export const get_panel_size = getter((s) => s.panelSize ?? null);

/**
 * The cap on running agents. When none is stored (or 0), the largest positive legacy
 * `maxConcurrent` of the projects' board files, else 3, is stored and answered.
 */
export function get_max_concurrent(): Promise<number> {
  return settings_chain.run(async () => {
    const settings = await read_settings_file();
    if (typeof settings.maxConcurrent === "number" && settings.maxConcurrent !== 0) return settings.maxConcurrent;
    const value = (await largest_legacy_cap()) ?? DEFAULT_MAX_CONCURRENT;
    await write_settings_file(with_key(settings, "maxConcurrent", value));
    return value;
  });
}

async function largest_legacy_cap(): Promise<number | undefined> {
  let largest: number | undefined;
  for (const project of (await scan_projects()).projects) {
    const file = await board_file(project.id);
    if (!(await exists(file))) continue;
    const cap = (parse_object(await read_text_file(file), file) as JsonObject).maxConcurrent;
    if (typeof cap === "number" && cap > 0 && (largest === undefined || cap > largest)) largest = cap;
  }
  return largest;
}

/** Whether the first-project introduction is due now; it is offered at most once. */
export function take_introduction(): Promise<boolean> {
  return settings_chain.run(async () => {
    const settings = await read_settings_file();
    if (settings.introduced === true) return false;
    const { projects, broken } = await scan_projects();
    await write_settings_file(with_key(settings, "introduced", true));
    return projects.length === 0 && broken.length === 0;
  });
}
