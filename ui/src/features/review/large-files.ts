/**
 * Files of a diff too large to show. git is asked first which files changed (`--raw`), their
 * sizes come from the disk or the commit's tree (`ls-tree -l`), then how many lines changed
 * (`--numstat`); a file over the review's limits is left out of the diff's text and
 * listed by its size and "too large to show", so its text never crosses the bridge.
 */

import type { DiffFile } from "./diff-records";
import { LARGEST_DRAWN_FILE, MOST_DRAWN_LINES } from "./limits";

/** A changed file as `git diff --raw -z` lists it: its status letter and its path (the new one for a rename or copy). */
export interface RawEntry {
  status: string;
  old_path: string;
  path: string;
}

/** A file left out, by what made it too large: its size in bytes, or its changed lines. */
export interface LargeFile {
  path: string;
  type: DiffFile["type"];
  bytes?: number;
  lines?: number;
}

/** `git diff --raw -z`: ":<modes> <ids> <status>\0<path>\0", a rename or copy with a second path. */
export function parse_raw(text: string): RawEntry[] {
  const fields = text.split("\0");
  const entries: RawEntry[] = [];
  for (let i = 0; i + 1 < fields.length && fields[i].startsWith(":"); ) {
    const status = fields[i].slice(fields[i].lastIndexOf(" ") + 1);
    const paired = status[0] === "R" || status[0] === "C";
    const old_path = fields[i + 1];
    const path = paired ? fields[i + 2] : old_path;
    entries.push({ status: status[0], old_path, path });
    i += paired ? 3 : 2;
  }
  return entries;
}

/** `git diff --numstat -z`: lines added and removed per path ("-" for a binary file, counted as none). */
export function parse_numstat(text: string): Map<string, number> {
  const fields = text.split("\0");
  const lines = new Map<string, number>();
  for (let i = 0; i < fields.length && fields[i] !== ""; ) {
    const [added, removed, path] = fields[i].split("\t");
    const count = (Number(added) || 0) + (Number(removed) || 0);
    // A rename or copy has an empty path here, then the old and the new path.
    const named = path === "" ? fields[i + 2] : path;
    lines.set(named, count);
    i += path === "" ? 3 : 1;
  }
  return lines;
}

/** `git ls-tree -l -z`: "<mode> <type> <id> <size>\t<path>\0", the size "-" for what is not a file. */
export function parse_tree_sizes(text: string): Map<string, number> {
  const sizes = new Map<string, number>();
  for (const line of text.split("\0")) {
    const tab = line.indexOf("\t");
    const size = Number(line.slice(0, tab).trim().split(/ +/)[3]);
    if (tab > 0 && Number.isFinite(size)) sizes.set(line.slice(tab + 1), size);
  }
  return sizes;
}

const TYPES: Record<string, DiffFile["type"]> = { A: "add", D: "delete", R: "rename", C: "copy" };

/** The entries whose size in bytes is over the limit. `sizes` holds what is known (not a deleted file's). */
export function too_large_by_size(entries: RawEntry[], sizes: Map<string, number>): LargeFile[] {
  return entries.flatMap((entry) => {
    const bytes = sizes.get(entry.path);
    return bytes !== undefined && bytes > LARGEST_DRAWN_FILE ? [{ path: entry.path, type: TYPES[entry.status] ?? "modify", bytes }] : [];
  });
}

/** The entries whose changed lines are over the limit. */
export function too_large_by_lines(entries: RawEntry[], lines: Map<string, number>): LargeFile[] {
  return entries.flatMap((entry) => {
    const count = lines.get(entry.path) ?? 0;
    return count > MOST_DRAWN_LINES ? [{ path: entry.path, type: TYPES[entry.status] ?? "modify", lines: count }] : [];
  });
}

/** Pathspecs that leave the files out of a git run over the whole tree (names taken literally). */
export function excluding(files: { path: string }[]): string[] {
  return files.map((file) => `:(exclude,literal)${file.path}`);
}

const large = new WeakMap<DiffFile, LargeFile>();

/** A file of the diff without hunks, marked as too large to show. */
export function large_file_record(file: LargeFile): DiffFile {
  const record: DiffFile = {
    type: file.type,
    oldPath: file.type === "add" ? "/dev/null" : file.path,
    newPath: file.type === "delete" ? "/dev/null" : file.path,
    hunks: [],
  } as unknown as DiffFile;
  large.set(record, file);
  return record;
}

/** What made the file too large, when it is. */
export function too_large(file: DiffFile): LargeFile | undefined {
  return large.get(file);
}
