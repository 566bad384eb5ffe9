import { call, transport } from "./transport";

/**
 * The shell's file-system facility, one function per command ("plugin:fs|<command>").
 * Every function rejects with the facility's error text. Handles (open files, watches)
 * are resource ids that "plugin:resources|close" releases.
 */

export interface DirEntry {
  name: string;
  isFile: boolean;
  isDirectory: boolean;
  isSymlink: boolean;
  /** A file's size in bytes (0 for anything else); the listing beneath a folder leaves it out. */
  size?: number;
}

export interface FileInfo {
  size: number;
  isFile: boolean;
  isDirectory: boolean;
}

export function exists(path: string): Promise<boolean> {
  return call<boolean>("plugin:fs|exists", { path });
}

export function read_dir(path: string): Promise<DirEntry[]> {
  return call<DirEntry[]>("plugin:fs|read_dir", { path });
}

export async function read_file(path: string): Promise<Uint8Array> {
  return as_bytes(await call<unknown>("plugin:fs|read_file", { path }));
}

export function read_text_file(path: string): Promise<string> {
  return call<string>("plugin:fs|read_text_file", { path });
}

/**
 * Writes a text file whole (create or truncate), or appends to it (creating it when missing).
 * An append must reach the file in one write, so that lines that other processes append to
 * the same log at the same moment never interleave with it.
 */
export function write_text_file(path: string, data: string, options: { append?: boolean } = {}): Promise<void> {
  return call<void>("plugin:fs|write_text_file", { path, data, options: { append: options.append ?? false, create: true } });
}

/** A file's text with the version its next replacement may ask for; a missing file has no text and the version "". */
export interface VersionedText {
  content: string | null;
  version: string;
}

/**
 * Reads a file that other writers replace whole (boards, projects), under the lock that every
 * reader and writer of its folder takes; a temporary file a killed writer left beside it goes.
 */
export function read_text_file_versioned(path: string): Promise<VersionedText> {
  return call<VersionedText>("plugin:fs|read_text_file_versioned", { path });
}

/**
 * Replaces a file's content whole: a temporary file beside it is renamed over it, under the
 * folder's lock, so a reader sees the old content or the new and a failure leaves the old
 * file as it was. With a version, only when the file still has that version (the empty
 * version: only when it is missing); otherwise nothing is written and `replaced` is false.
 * Answers the file's version now.
 */
export function replace_text_file(path: string, data: string, version?: string): Promise<{ replaced: boolean; version: string }> {
  return call<{ replaced: boolean; version: string }>("plugin:fs|replace_text_file", { path, data, ...(version === undefined ? {} : { version }) });
}

/**
 * A folder's own files: those of a card's worktree, which its agent fills and may fill with
 * links, or swap a file for a link at any moment. `path` names the file relative to `folder`;
 * the backend reaches it from the folder's handle and never through a link, in the same step
 * that acts on it, so a link anywhere below the folder (the file itself or a folder on the
 * way), "..", or an absolute path fails the call ("notes.md is a link; only files of the
 * worktree itself are opened") and nothing is read or written through it.
 */
export const beneath = {
  /** The folder's entries, each as it is: a link is a link, not what it leads to. */
  read_dir(folder: string, path: string): Promise<DirEntry[]> {
    return call<DirEntry[]>("plugin:fs|read_dir", { path, beneath: folder });
  },
  /** A regular file's bytes. */
  async read_file(folder: string, path: string): Promise<Uint8Array> {
    return as_bytes(await call<unknown>("plugin:fs|read_file", { path, beneath: folder }));
  },
  stat(folder: string, path: string): Promise<FileInfo> {
    return call<FileInfo>("plugin:fs|stat", { path, beneath: folder });
  },
  /** Replaces the file whole (a temporary file beside it renamed over it), keeping its mode; creates it when missing. */
  write_text_file(folder: string, path: string, data: string): Promise<void> {
    return call<void>("plugin:fs|write_text_file", { path, data, beneath: folder });
  },
};

export function write_file(path: string, data: Uint8Array): Promise<void> {
  return call<void>("plugin:fs|write_file", { path, data: Array.from(data), options: { create: true } });
}

export function mkdir(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return call<void>("plugin:fs|mkdir", { path, options: { recursive: options.recursive ?? false } });
}

export function remove(path: string, options: { recursive?: boolean } = {}): Promise<void> {
  return call<void>("plugin:fs|remove", { path, options: { recursive: options.recursive ?? false } });
}

/** Renames a file or directory, replacing a file at the new path. */
export function rename(oldPath: string, newPath: string): Promise<void> {
  return call<void>("plugin:fs|rename", { oldPath, newPath });
}

export function stat(path: string): Promise<FileInfo> {
  return call<FileInfo>("plugin:fs|stat", { path });
}

/**
 * Reads `length` bytes of a file from a byte offset, through an open handle ("open", "seek",
 * "read", then "plugin:resources|close"). The main window needs "seek" and "read" granted.
 */
export async function read_from(path: string, offset: number, length: number): Promise<Uint8Array> {
  return read_open(await open_to_read(path), offset, length);
}

/**
 * A file's size and its bytes from `offset` up to that size, or `most` of them; nothing is read
 * when the file is not longer than `offset`. The size and the handle are asked for at once, so a
 * growing file costs one answer less to follow than a `stat` and then a `read_from`.
 */
export async function read_growth(path: string, offset: number, most = Infinity): Promise<{ size: number; bytes: Uint8Array }> {
  const [info, rid] = await Promise.allSettled([stat(path), open_to_read(path)]);
  if (info.status === "rejected") {
    if (rid.status === "fulfilled") let_go(rid.value);
    throw info.reason;
  }
  const { size } = info.value;
  if (rid.status === "rejected") {
    if (size <= offset) return { size, bytes: new Uint8Array(0) };
    throw rid.reason;
  }
  if (size <= offset) {
    let_go(rid.value);
    return { size, bytes: new Uint8Array(0) };
  }
  return { size, bytes: await read_open(rid.value, offset, Math.min(size - offset, most)) };
}

function open_to_read(path: string): Promise<number> {
  return call<number>("plugin:fs|open", { path, options: { read: true } });
}

/** Reads through a handle, then lets it go: the bytes are the caller's before the close is answered. */
async function read_open(rid: number, offset: number, length: number): Promise<Uint8Array> {
  try {
    await call<number>("plugin:fs|seek", { rid, offset, whence: 0 });
    // As base64 text: a script literal of a megabyte's numbers held the page most of a second.
    return as_bytes(await call<unknown>("plugin:fs|read", { rid, len: length, encoding: "base64" }));
  } finally {
    let_go(rid);
  }
}

/** Closes a handle without waiting; a failed close changes nothing for a reader that has its bytes. */
function let_go(rid: number): void {
  void close_resource(rid).catch(() => undefined);
}

/**
 * Watches paths (each by itself, not recursively unless asked) and calls `on_change` once
 * per batch of changes, after `delayMs` of quiet, with the paths that changed (a file in a
 * watched folder by its own path). Answers the function that ends the watch.
 */
export async function watch(
  paths: string[],
  on_change: (changed: string[]) => void,
  options: { delayMs: number; recursive?: boolean },
): Promise<() => Promise<void>> {
  const bridge = transport();
  const onEvent = bridge.callback((payload) => on_change(changed_paths(payload)));
  let rid: number;
  try {
    rid = await call<number>("plugin:fs|watch", {
      paths,
      options: { delayMs: options.delayMs, recursive: options.recursive ?? false },
      onEvent,
    });
  } catch (error) {
    bridge.uncallback(onEvent);
    throw error;
  }
  return async () => {
    bridge.uncallback(onEvent);
    await close_resource(rid);
  };
}

function changed_paths(payload: unknown): string[] {
  const paths = (payload as { paths?: unknown } | null)?.paths;
  return Array.isArray(paths) ? paths.filter((path): path is string => typeof path === "string") : [];
}

function close_resource(rid: number): Promise<void> {
  return call<void>("plugin:resources|close", { rid });
}

function as_bytes(data: unknown): Uint8Array {
  if (data instanceof Uint8Array) return data;
  if (typeof data === "string") return from_base64(data);
  if (data instanceof ArrayBuffer) return new Uint8Array(data);
  if (Array.isArray(data)) return Uint8Array.from(data as number[]);
  throw new Error("The file facility answered no bytes.");
}

function from_base64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
