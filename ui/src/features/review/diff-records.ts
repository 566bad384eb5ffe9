/**
 * The parsed diff as the review pane uses it: the parser's file, hunk and change records,
 * a card's result with its counts, and the keys and line numbers that comments store. The
 * parser itself is in diff-parse.ts, loaded with the review pane.
 */

import type { ChangeData, FileData, HunkData } from "react-diff-view";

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
