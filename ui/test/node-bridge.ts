import { createHash, randomBytes } from "node:crypto";
import * as fs from "node:fs";
import * as path from "node:path";
import type { BridgeTransport } from "../src/bridge/transport";
import { check_command, FsScopes, type WindowLabel } from "./fs-scopes";

/**
 * A bridge transport over the real file system of this machine, for tests and benchmarks.
 * It calls as the "main" window unless `window` says otherwise, and refuses what the shell
 * would: a command the window may not call, a path outside the window's file scope.
 * File commands run synchronously inside their promise, so fake timers see every run whole;
 * those given a `beneath` folder answer as the shell's do (links refused on the way).
 * Application commands answer from `commands`; `varnok_home` (VARNOK_HOME unset unless a
 * test answers a path) and `allow_dir` grant what the application's commands grant.
 * Watches fire only when a test calls `changed(path)`, after the watch's delay (so fake
 * timers control them); `watch_error` makes every watch fail. Events a page emits reach the
 * bridge's own listeners, as the shell sends them to every window, after the call returns.
 */
export type CommandHandler = (args: Record<string, any>) => unknown;

export interface NodeBridge extends BridgeTransport {
  window: WindowLabel;
  commands: Record<string, CommandHandler>;
  /** Called before each command; a text it answers makes the command fail with that text. */
  fail: (cmd: string, args: Record<string, any>) => string | undefined;
  watch_error: string | undefined;
  calls: { cmd: string; args: Record<string, any> }[];
  changed(path: string): void;
  /** Calls a function the page registered (a shortcut's handler), as the shell does. */
  call_back(id: number, payload: unknown): void;
  /** Delivers a backend event to the listeners of its name, as the shell sends it. */
  emit(event: string, payload: unknown): void;
  install(): NodeBridge;
}

interface Watch {
  paths: string[];
  delayMs: number;
  onEvent: number;
  timer?: ReturnType<typeof setTimeout>;
  /** The paths changed since the watch last reported. */
  changed?: string[];
}

/** A file's version as the shell's shared files answer it: any text that changes with the content, "" when missing. */
function version_of(content: string | null): string {
  return content === null ? "" : createHash("sha1").update(content).digest("hex");
}

export function node_bridge(home: string): NodeBridge {
  const callbacks = new Map<number, (payload: unknown) => void>();
  const listeners = new Map<string, Set<(event: { event: string; payload: unknown }) => void>>();
  const handles = new Map<number, { fd?: number; position: number; watch?: Watch }>();
  const scopes = new FsScopes(home);
  let next_id = 1;

  /** A file command's path as the shell acts on it, or its refusal. */
  const scoped = (cmd: string, file: string) => scopes.check(bridge.window, cmd, file);

  /**
   * A file below a folder (a command's `beneath`) as the shell reaches it: `file` relative to the
   * folder, refused when absolute or with "..", and when a link lies anywhere on the way, with
   * the shell's texts. The shell does it in the step that acts (openat2); a walk answers the same.
   */
  const below = (cmd: string, folder: string, file: string): string => {
    const segments = file.split("/").filter((segment) => segment !== "" && segment !== ".");
    if (file.startsWith("/") || file.includes("\0") || segments.includes("..")) throw new Error(`${file} is not a path inside the worktree`);
    let at = scoped(cmd, folder);
    segments.forEach((segment, i) => {
      at = path.join(at, segment);
      const shown = segments.slice(0, i + 1).join("/");
      const status = fs.lstatSync(at, { throwIfNoEntry: false });
      if (status?.isSymbolicLink()) throw new Error(`${shown} is a link; only files of the worktree itself are opened`);
      if (!status && i < segments.length - 1) throw new Error(`${shown}: No such file or directory (os error 2)`);
    });
    return at;
  };

  /** The file commands' answers beneath a folder (bridge/fs.ts `beneath`). */
  const beneath_commands: Record<string, (a: Record<string, any>) => unknown> = {
    "plugin:fs|read_dir": (a) =>
      fs.readdirSync(below("plugin:fs|read_dir", a.beneath, a.path), { withFileTypes: true }).map((e) => ({
        name: e.name,
        isFile: e.isFile(),
        isDirectory: e.isDirectory(),
        isSymlink: e.isSymbolicLink(),
      })),
    "plugin:fs|read_file": (a) => {
      const file = below("plugin:fs|read_file", a.beneath, a.path);
      const status = fs.statSync(file);
      if (status.isDirectory()) throw new Error(`${a.path}: Is a directory (os error 21)`);
      if (!status.isFile()) throw new Error(`${a.path} is not a file`);
      return new Uint8Array(fs.readFileSync(file));
    },
    "plugin:fs|stat": (a) => {
      const s = fs.lstatSync(below("plugin:fs|stat", a.beneath, a.path));
      return { size: s.size, isFile: s.isFile(), isDirectory: s.isDirectory() };
    },
    "plugin:fs|write_text_file": (a) => {
      if (a.options?.append) throw new Error("invalid args `options` for command `plugin:fs|write_text_file`: no append beneath a folder");
      const file = below("plugin:fs|write_text_file", a.beneath, a.path);
      const mode = fs.lstatSync(file, { throwIfNoEntry: false })?.mode;
      const temporary = `${file}.${randomBytes(4).toString("hex")}.tmp`;
      try {
        fs.writeFileSync(temporary, a.data, { flag: "wx" });
        if (mode !== undefined) fs.chmodSync(temporary, mode & 0o777);
        fs.renameSync(temporary, file);
      } catch (error) {
        fs.rmSync(temporary, { force: true });
        throw error;
      }
    },
  };

  const deliver = (event: string, payload: unknown) =>
    queueMicrotask(() => [...(listeners.get(event) ?? [])].forEach((listener) => listener({ event, payload })));

  const fs_commands: Record<string, CommandHandler> = {
    "plugin:event|emit": (a) => deliver(a.event, a.payload ?? null),
    "plugin:path|join": (a) => path.join(...(a.paths as string[])),
    "plugin:path|resolve_directory": (a) => {
      if (a.directory !== "home") throw new Error(`unknown directory ${a.directory}`);
      return home;
    },
    "plugin:fs|exists": (a) => fs.existsSync(scoped("plugin:fs|exists", a.path)),
    "plugin:fs|read_dir": (a) => {
      const dir = scoped("plugin:fs|read_dir", a.path);
      return fs.readdirSync(dir, { withFileTypes: true }).map((e) => {
        const target = fs.statSync(path.join(dir, e.name), { throwIfNoEntry: false });
        return {
          name: e.name,
          isFile: target?.isFile() ?? false,
          isDirectory: target?.isDirectory() ?? false,
          isSymlink: e.isSymbolicLink(),
          size: target?.isFile() ? target.size : 0,
        };
      });
    },
    "plugin:fs|read_file": (a) => new Uint8Array(fs.readFileSync(scoped("plugin:fs|read_file", a.path))),
    "plugin:fs|read_text_file": (a) => fs.readFileSync(scoped("plugin:fs|read_text_file", a.path), "utf8"),
    "plugin:fs|write_text_file": (a) => {
      const file = scoped("plugin:fs|write_text_file", a.path);
      if (!a.options?.append) return fs.writeFileSync(file, a.data);
      fs.appendFileSync(file, a.data);
      // A window's own line in a log it follows reaches its watch, as the file system tells every watcher.
      if (a.data !== "") bridge.changed(a.path);
    },
    "plugin:fs|read_text_file_versioned": (a) => {
      const file = scoped("plugin:fs|read_text_file_versioned", a.path);
      const content = fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null;
      return { content, version: version_of(content) };
    },
    "plugin:fs|replace_text_file": (a) => {
      const file = scoped("plugin:fs|replace_text_file", a.path);
      if (a.version !== undefined) {
        const version = version_of(fs.existsSync(file) ? fs.readFileSync(file, "utf8") : null);
        if (version !== a.version) return { replaced: false, version };
      }
      const temporary = `${file}.${randomBytes(4).toString("hex")}.tmp`;
      try {
        fs.writeFileSync(temporary, a.data);
        fs.renameSync(temporary, file);
      } catch (error) {
        fs.rmSync(temporary, { force: true });
        throw error;
      }
      return { replaced: true, version: version_of(a.data) };
    },
    "plugin:fs|write_file": (a) => fs.writeFileSync(scoped("plugin:fs|write_file", a.path), Uint8Array.from(a.data)),
    "plugin:fs|mkdir": (a) => {
      fs.mkdirSync(scoped("plugin:fs|mkdir", a.path), { recursive: !!a.options?.recursive });
    },
    "plugin:fs|remove": (a) => fs.rmSync(scoped("plugin:fs|remove", a.path), { recursive: !!a.options?.recursive }),
    "plugin:fs|rename": (a) => fs.renameSync(scoped("plugin:fs|rename", a.oldPath), scoped("plugin:fs|rename", a.newPath)),
    "plugin:fs|stat": (a) => {
      const s = fs.statSync(scoped("plugin:fs|stat", a.path));
      return { size: s.size, isFile: s.isFile(), isDirectory: s.isDirectory() };
    },
    "plugin:fs|open": (a) => {
      const fd = fs.openSync(scoped("plugin:fs|open", a.path), "r");
      const id = next_id++;
      handles.set(id, { fd, position: 0 });
      return id;
    },
    "plugin:fs|seek": (a) => {
      const handle = handles.get(a.rid)!;
      handle.position = a.offset;
      return handle.position;
    },
    "plugin:fs|read": (a) => {
      const handle = handles.get(a.rid)!;
      const buffer = new Uint8Array(a.len);
      const count = fs.readSync(handle.fd!, buffer, 0, a.len, handle.position);
      handle.position += count;
      const bytes = buffer.subarray(0, count);
      return a.encoding === "base64" ? Buffer.from(bytes).toString("base64") : bytes;
    },
    "plugin:fs|watch": (a) => {
      if (bridge.watch_error !== undefined) throw new Error(bridge.watch_error);
      (a.paths as string[]).forEach((watched) => scoped("plugin:fs|watch", watched));
      const id = next_id++;
      handles.set(id, { position: 0, watch: { paths: a.paths, delayMs: a.options.delayMs, onEvent: a.onEvent } });
      return id;
    },
    "plugin:resources|close": (a) => {
      const handle = handles.get(a.rid);
      handles.delete(a.rid);
      if (handle?.watch?.timer) clearTimeout(handle.watch.timer);
      if (handle?.fd !== undefined) fs.closeSync(handle.fd);
    },
  };

  const application_commands: Record<string, CommandHandler> = {
    varnok_home: () => null,
    allow_dir: (a) => {
      scopes.allow_dir(a.path);
      return null;
    },
  };

  /** Runs a command as the shell would, after its permission check; throws its error text. */
  async function run(cmd: string, args: Record<string, any>): Promise<unknown> {
    check_command(bridge.window, cmd, args);
    const handler =
      bridge.commands[cmd] ?? (typeof args.beneath === "string" ? beneath_commands[cmd] : undefined) ?? fs_commands[cmd] ?? application_commands[cmd];
    if (!handler) throw new Error(`Command ${cmd} not found`);
    const answer = await handler(args);
    // The backend admits the state root it names to the calling window's scope as it answers.
    if (cmd === "varnok_home" && typeof answer === "string") scopes.allow_state_root(answer);
    return answer;
  }

  const bridge: NodeBridge = {
    window: "main",
    commands: {},
    fail: () => undefined,
    watch_error: undefined,
    calls: [],
    async invoke(cmd, args) {
      bridge.calls.push({ cmd, args });
      const refusal = bridge.fail(cmd, args);
      if (refusal !== undefined) throw refusal;
      try {
        return await run(cmd, args);
      } catch (error) {
        throw error instanceof Error ? error.message : error;
      }
    },
    callback(fn) {
      const id = next_id++;
      callbacks.set(id, fn);
      return id;
    },
    uncallback(id) {
      callbacks.delete(id);
    },
    listen(event, fn) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(fn);
      return () => listeners.get(event)?.delete(fn);
    },
    call_back(id, payload) {
      callbacks.get(id)?.(payload);
    },
    changed(changed_path) {
      for (const handle of handles.values()) {
        const watch = handle.watch;
        // A watched folder hears of the files in it, as a watch of the file itself does.
        if (!watch || !(watch.paths.includes(changed_path) || watch.paths.includes(path.dirname(changed_path)))) continue;
        if (watch.timer) clearTimeout(watch.timer);
        watch.changed = [...new Set([...(watch.changed ?? []), changed_path])];
        watch.timer = setTimeout(() => {
          const paths = watch.changed;
          watch.changed = undefined;
          bridge.call_back(watch.onEvent, { paths });
        }, watch.delayMs);
      }
    },
    emit(event, payload) {
      deliver(event, payload);
    },
    install() {
      globalThis.__VARNOK_BRIDGE__ = bridge;
      return bridge;
    },
  };
  return bridge;
}
