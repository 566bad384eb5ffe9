/** git's diff text parsed into the review's records; part of the review's code loaded on first use. */

import { parseDiff } from "react-diff-view";
import { EMPTY_DIFF, file_stats, plain_header_paths, type DiffResult } from "./diff-records";

export function parse_diff_result(text: string): DiffResult {
  if (text.trim() === "") return EMPTY_DIFF;
  const files = parseDiff(plain_header_paths(text));
  let added = 0;
  let removed = 0;
  for (const file of files) {
    const stats = file_stats(file);
    added += stats.added;
    removed += stats.removed;
  }
  return { files, added, removed };
}
