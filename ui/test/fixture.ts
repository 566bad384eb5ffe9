import * as fsp from "node:fs/promises";
import * as os from "node:os";
import * as path from "node:path";
import { afterEach, beforeEach } from "vitest";
import { AppStore } from "../src/store/app-store";
import { node_bridge, type NodeBridge } from "./node-bridge";

export interface Fixture {
  /** The user's home directory, a fresh temporary directory. */
  home: string;
  /** The state root's path, ".varnok" in that home. */
  root: string;
  bridge: NodeBridge;
  /** A fresh window's data layer on that root. */
  store: AppStore;
}

/** A fresh window per test: a temporary home, the bridge over it, and the window's data layer. */
export function use_fixture(): Fixture {
  const fixture = {} as Fixture;
  beforeEach(async () => {
    fixture.home = await fsp.mkdtemp(path.join(os.tmpdir(), "varnok-ui-"));
    fixture.root = path.join(fixture.home, ".varnok");
    fixture.bridge = node_bridge(fixture.home).install();
    fixture.store = await AppStore.open();
  });
  afterEach(async () => {
    // A window's work can still be writing as its test ends (a run's last record, a save): the
    // removal tries again while a folder it emptied has been written into.
    await fsp.rm(fixture.home, { recursive: true, force: true, maxRetries: 10 });
  });
  return fixture;
}

export async function read_text(file: string): Promise<string> {
  return fsp.readFile(file, "utf8");
}

export async function write_text(file: string, text: string): Promise<void> {
  await fsp.mkdir(path.dirname(file), { recursive: true });
  await fsp.writeFile(file, text);
}

export async function list(dir: string): Promise<string[]> {
  return (await fsp.readdir(dir)).sort();
}
