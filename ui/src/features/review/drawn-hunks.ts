/** A long diff is drawn in steps: its first changes at once, the rest after each painted frame. */

import type { DiffHunk } from "./diff-records";

/** The hunks cut after their first `count` changes in all: whole hunks, then part of one. */
export function first_changes(hunks: DiffHunk[], count: number): DiffHunk[] {
  const drawn: DiffHunk[] = [];
  let left = count;
  for (const hunk of hunks) {
    if (left <= 0) break;
    drawn.push(hunk.changes.length <= left ? hunk : { ...hunk, changes: hunk.changes.slice(0, left) });
    left -= hunk.changes.length;
  }
  return drawn;
}

export function change_count(hunks: DiffHunk[]): number {
  return hunks.reduce((sum, hunk) => sum + hunk.changes.length, 0);
}
