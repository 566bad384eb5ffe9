/**
 * Untracked files the backend did not read: a link stands on the way to each (the agent put it
 * there after git listed the file), and where it leads is not this worktree's to show. Each is
 * listed among the diff's files without hunks, marked as not readable.
 */

import type { DiffFile } from "./diff-records";

const unreadable = new WeakSet<DiffFile>();

/** A new file of the diff without hunks, marked as not readable. */
export function unreadable_file_record(path: string): DiffFile {
  const record = { type: "add", oldPath: "/dev/null", newPath: path, hunks: [] } as unknown as DiffFile;
  unreadable.add(record);
  return record;
}

export function not_readable(file: DiffFile): boolean {
  return unreadable.has(file);
}
