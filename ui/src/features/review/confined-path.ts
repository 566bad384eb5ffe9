/**
 * Paths that comments, agents and the file tree name are confined to the source they are read
 * from: a relative path is normalised, and an absolute one or one with ".." segments is refused
 * before anything is read, shown, saved or revealed. Links are the backend's to refuse: a
 * worktree's files are reached beneath it, never through a link, in the step that reads or
 * writes them (`beneath` of bridge/fs.ts), so no check here can go stale before the use.
 */

export const NOT_OF_THIS_WORKTREE = "Not a file of this worktree.";

export class PathRefused extends Error {
  constructor() {
    super(NOT_OF_THIS_WORKTREE);
  }
}

/** The path's segments, "." and empty ones dropped; throws `PathRefused` for an absolute path or "..". */
export function path_segments(path: string): string[] {
  if (path.startsWith("/") || path.startsWith("\\") || /^[A-Za-z]:/.test(path)) throw new PathRefused();
  const segments = path.split("/").filter((segment) => segment !== "" && segment !== ".");
  if (segments.length === 0 || segments.some((segment) => segment === ".." || segment.includes("\\"))) throw new PathRefused();
  return segments;
}

/** The normalised relative path. */
export function normal_path(path: string): string {
  return path_segments(path).join("/");
}
