import type { PanelSize } from "../backend/desktop";
import { exists, read_text_file, read_text_file_versioned, replace_text_file } from "../bridge/fs";
import { WriteChain } from "./chain";
import { parse_object, pretty_json, type JsonObject } from "./json";
import { board_file, settings_file, settings_path } from "./paths";
import { scan_projects } from "./projects";
import type { StateRoot } from "./root";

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

/** A cap is a whole number of agents, at least one. */
export function is_cap(value: unknown): value is number {
  return typeof value === "number" && Number.isInteger(value) && value >= 1;
}

export const DEFAULT_FILE_ANYWHERE = "CommandOrControl+Alt+Shift+N";
const DEFAULT_MAX_CONCURRENT = 3;

/** The settings file's text, none when there is no file, and its version (empty for none). */
interface SettingsText {
  file: string;
  text: string | undefined;
  version: string;
}

function parse_settings({ file, text }: SettingsText): AppSettings {
  return text === undefined ? {} : (parse_object(text, file) as AppSettings);
}

/** Sets one key in place, or appends it when new. */
function with_key(settings: AppSettings, key: string, value: unknown): AppSettings {
  return { ...settings, [key]: value };
}

/**
 * active.json, as one window reads and writes it. Every read-change-write runs on one chain,
 * so overlapping setters never lose one another's change; reads queue behind the writes
 * already asked for. Every getter reads the file again, or takes the text of a read still
 * waiting to end. A setter changes the text this window last read or wrote, written only
 * while the file still holds it; when another writer changed it since, it is read again.
 */
export class Settings {
  private readonly chain = new WriteChain();
  /** The read queued last, until it ends or a change is queued after it: reads asked meanwhile take its text. */
  private queued_read: Promise<SettingsText> | undefined;
  /** The file as this window last read or wrote it. */
  private last_seen: SettingsText | undefined;

  constructor(private readonly root: StateRoot) {}

  /**
   * Reads asked together (at start-up, a dozen) read the file once: a read joins the one queued
   * before it unless a change was queued in between, and each caller parses its own copy.
   */
  read_settings(): Promise<AppSettings> {
    if (!this.queued_read) {
      const read = this.chain.run(() => this.read_text());
      this.queued_read = read;
      const ended = () => {
        if (this.queued_read === read) this.queued_read = undefined;
      };
      read.then(ended, ended);
    }
    return this.queued_read.then(parse_settings);
  }

  write_settings(settings: AppSettings): Promise<void> {
    return this.run(() => this.write_file(settings));
  }

  readonly set_active_project = this.setter("activeProjectId");
  readonly set_open_projects = this.setter("openProjectIds");
  readonly set_zoom = this.setter("zoom");
  readonly set_max_concurrent = this.setter("maxConcurrent");
  readonly set_pass_levers = this.setter("passLevers");
  readonly set_notify = this.setter("notify");
  readonly set_file_anywhere = this.setter("fileAnywhere");
  readonly set_panel_size = this.setter("panelSize");

  readonly get_active_project = this.getter((s) => s.activeProjectId ?? null);
  readonly get_open_projects = this.getter((s) => s.openProjectIds ?? []);
  readonly get_zoom = this.getter((s) => s.zoom ?? 1);
  readonly get_pass_levers = this.getter((s) => s.passLevers ?? false);
  readonly get_notify = this.getter((s) => s.notify ?? true);
  readonly get_file_anywhere = this.getter((s) => s.fileAnywhere ?? DEFAULT_FILE_ANYWHERE);
  readonly get_panel_size = this.getter((s) => s.panelSize ?? null);

  /**
   * The cap on running agents. When none is stored (or what is stored is no positive whole
   * number), the largest positive legacy `maxConcurrent` of the projects' board files, else 3,
   * is stored and answered. A board that cannot be read is passed to `unreadable` and skipped.
   */
  get_max_concurrent(unreadable?: (file: string, error: unknown) => void): Promise<number> {
    return this.run(async () => {
      const settings = await this.read_file();
      if (is_cap(settings.maxConcurrent)) return settings.maxConcurrent;
      const value = (await this.largest_legacy_cap(unreadable)) ?? DEFAULT_MAX_CONCURRENT;
      await this.write_file(with_key(settings, "maxConcurrent", value));
      return value;
    });
  }

  /**
   * Whether the first-project introduction is due now; it is offered at most once. Called
   * right after a project was created, with that project's id: the introduction is due when
   * no other project exists.
   */
  take_introduction(created?: string): Promise<boolean> {
    return this.run(async () => {
      const settings = await this.read_file();
      if (settings.introduced === true) return false;
      const { projects, broken } = await scan_projects(this.root);
      await this.write_file(with_key(settings, "introduced", true));
      return projects.every((project) => project.id === created) && broken.length === 0;
    });
  }

  private setter<K extends keyof AppSettings & string>(key: K) {
    return (value: AppSettings[K]): Promise<void> => this.run(() => this.change_file((settings) => with_key(settings, key, value)));
  }

  /** Writes the change over the text last seen while the file still holds it; otherwise reads the file and changes that. */
  private async change_file(change: (settings: AppSettings) => AppSettings): Promise<void> {
    const seen = this.last_seen;
    if (seen?.text !== undefined) {
      const text = pretty_json(change(parse_settings(seen)));
      const written = await replace_text_file(seen.file, text, seen.version).catch(() => undefined);
      if (written?.replaced) {
        this.last_seen = { file: seen.file, text, version: written.version };
        return;
      }
    }
    await this.write_file(change(await this.read_file()));
  }

  /** Queues a step that may change the file: reads asked after it read again. */
  private run<T>(step: () => Promise<T>): Promise<T> {
    this.queued_read = undefined;
    return this.chain.run(step);
  }

  private getter<T>(read: (settings: AppSettings) => T) {
    return async (): Promise<T> => read(await this.read_settings());
  }

  private async read_file(): Promise<AppSettings> {
    return parse_settings(await this.read_text());
  }

  private async read_text(): Promise<SettingsText> {
    const file = await settings_path(this.root);
    const { content, version } = await read_text_file_versioned(file);
    this.last_seen = { file, text: content ?? undefined, version };
    return this.last_seen;
  }

  /** Written through a temporary file and a rename, so a reader never sees half a file. */
  private async write_file(settings: AppSettings): Promise<void> {
    const file = await settings_file(this.root);
    const text = pretty_json(settings);
    this.last_seen = undefined;
    const { version } = await replace_text_file(file, text);
    this.last_seen = { file, text, version };
  }

  private async largest_legacy_cap(unreadable?: (file: string, error: unknown) => void): Promise<number | undefined> {
    let largest: number | undefined;
    for (const project of (await scan_projects(this.root)).projects) {
      const file = await board_file(this.root, project.id);
      if (!(await exists(file))) continue;
      let cap: unknown;
      try {
        cap = (parse_object(await read_text_file(file), file) as JsonObject).maxConcurrent;
      } catch (error) {
        unreadable?.(file, error);
        continue;
      }
      if (is_cap(cap) && (largest === undefined || cap > largest)) largest = cap;
    }
    return largest;
  }

}
