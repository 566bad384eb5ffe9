/**
 * The parsed diff as the review pane uses it: the parser's file, hunk and change records,
 * a card's result with its counts, and the keys and line numbers that comments store.
 */

import { parseDiff, type ChangeData, type FileData, type HunkData } from "react-diff-view";

export type DiffFile = FileData;
export type DiffHunk = HunkData;
export type DiffChange = ChangeData;

export interface DiffResult {
  files: DiffFile[];
  added: number;
  removed: number;
}

export const EMPTY_DIFF: DiffResult = { files: [], added: 0, removed: 0 };

const NO_FILE = "/dev/null";

/** A deleted file is known by its old path, every other by its new path. */
export function diff_file_path(file: DiffFile): string {
  if (file.newPath && file.newPath !== NO_FILE) return file.newPath;
  if (file.oldPath && file.oldPath !== NO_FILE) return file.oldPath;
  return "(unknown)";
}

/** "N" and the old line of a context line, "I" or "D" and the line of an insert or delete. */
export function change_key(change: DiffChange): string {
  if (change.type === "normal") return `N${change.oldLineNumber}`;
  return `${change.type === "insert" ? "I" : "D"}${change.lineNumber}`;
}

/** The new-file line of a context line or an insert, the old-file line of a delete. */
export function change_line(change: DiffChange): number {
  return change.type === "normal" ? change.newLineNumber : change.lineNumber;
}

/** Lines split at line feeds; a final line feed does not add an empty last line. */
export function split_lines(text: string): string[] {
  const lines = text.split("\n");
  if (lines.length > 1 && lines[lines.length - 1] === "") lines.pop();
  return lines;
}

/** Counted once per parsed file: the file list asks on every draw, and a long diff has thousands of changes. */
const counted = new WeakMap<DiffFile, { added: number; removed: number }>();

export function file_stats(file: DiffFile): { added: number; removed: number } {
  let stats = counted.get(file);
  if (!stats) counted.set(file, (stats = count_changes(file)));
  return stats;
}

function count_changes(file: DiffFile): { added: number; removed: number } {
  let added = 0;
  let removed = 0;
  for (const hunk of file.hunks) {
    for (const change of hunk.changes) {
      if (change.type === "insert") added += 1;
      else if (change.type === "delete") removed += 1;
    }
  }
  return { added, removed };
}

export function parse_diff_result(text: string): DiffResult {
  if (text.trim() === "") return EMPTY_DIFF;
  return diff_result(parseDiff(plain_header_paths(text)));
}

/** The files with the counts of their lines. */
export function diff_result(files: DiffFile[]): DiffResult {
  if (files.length === 0) return EMPTY_DIFF;
  let added = 0;
  let removed = 0;
  for (const file of files) {
    const stats = file_stats(file);
    added += stats.added;
    removed += stats.removed;
  }
  return { files, added, removed };
}

const HEADER_PATH = /^(--- |\+\+\+ |rename from |rename to |copy from |copy to )(.*)$/;
const ESCAPES: Record<string, number> = { a: 7, b: 8, t: 9, n: 10, v: 11, f: 12, r: 13, '"': 34, "\\": 92 };

/**
 * git writes a path with special or non-ASCII characters in C quotes with octal bytes, and
 * ends a "---"/"+++" path holding a blank with a tab; the parser takes both literally. The
 * header lines of each file (never its hunks' lines) are rewritten with plain paths first.
 */
export function plain_header_paths(text: string): string {
  if (!text.includes('"') && !text.includes("\t\n")) return text;
  let in_header = false;
  return text
    .split("\n")
    .map((line) => {
      if (line.startsWith("diff --git ")) {
        in_header = true;
        return plain_git_line(line);
      }
      if (line.startsWith("@@")) in_header = false;
      if (!in_header) return line;
      const match = HEADER_PATH.exec(line);
      if (!match) return line;
      const path = match[2].startsWith('"') ? unquote_c_path(match[2]) : match[2];
      return match[1] + (match[1].length <= 4 ? path.replace(/\t$/, "") : path);
    })
    .join("\n");
}

function plain_git_line(line: string): string {
  if (!line.includes('"')) return line;
  const quoted = /"(?:[^"\\]|\\.)*"/g;
  return line.replace(quoted, (path) => unquote_c_path(path));
}

/** A C-quoted path of git's with its octal bytes decoded as UTF-8. */
export function unquote_c_path(quoted: string): string {
  const body = quoted.slice(1, -1);
  const bytes: number[] = [];
  const encoder = new TextEncoder();
  for (let i = 0; i < body.length; i += 1) {
    if (body[i] !== "\\") {
      bytes.push(...encoder.encode(body[i]));
      continue;
    }
    const next = body[i + 1] ?? "";
    if (/[0-7]/.test(next)) {
      bytes.push(parseInt(body.slice(i + 1, i + 4), 8));
      i += 3;
    } else {
      bytes.push(ESCAPES[next] ?? next.charCodeAt(0));
      i += 1;
    }
  }
  return new TextDecoder().decode(new Uint8Array(bytes));
}
