import { varnok_home } from "../backend/application";
import { exists, mkdir } from "../bridge/fs";
import { home_directory, join } from "../bridge/path";
import { LogPositions } from "./events/cursor";

/**
 * The state root of one window: every file the application keeps lies below it. A window
 * makes it once with `resolveHome` and passes it to whatever builds a path.
 */
export class StateRoot {
  /** Where this window's reads of each event log ended, so later readers count from there. */
  readonly log_positions = new LogPositions();
  /** Joined paths by their components: a join always answers the same, and asking costs a round trip to the backend. */
  private readonly joined = new Map<string, Promise<string>>();

  constructor(readonly path: string) {}

  /** The root joined with the components; creates nothing. */
  home_path(...parts: string[]): Promise<string> {
    const key = parts.join("\0");
    let path = this.joined.get(key);
    if (!path) {
      path = join(this.path, ...parts);
      this.joined.set(key, path);
      // A failed join is asked again next time.
      path.catch(() => this.joined.delete(key));
    }
    return path;
  }

  /** `home_path`, with the directory created (with its parents) when missing. */
  async home_dir(...parts: string[]): Promise<string> {
    const dir = await this.home_path(...parts);
    if (!(await exists(dir))) await mkdir(dir, { recursive: true });
    return dir;
  }

  /** A file in a directory under the root; the directory is created when missing. */
  async home_file(dir_parts: string[], name: string): Promise<string> {
    await this.home_dir(...dir_parts);
    return this.home_path(...dir_parts, name);
  }
}

/**
 * The state root: the backend's answer when VARNOK_HOME names one (the backend has then
 * admitted it to the calling window's file scope), else ".varnok" in the user's home directory.
 */
export async function resolveHome(): Promise<StateRoot> {
  const override = await varnok_home();
  return new StateRoot(override ?? (await join(await home_directory(), ".varnok")));
}
