/**
 * Paths that comments, agents and the file tree name are confined to the source they are read
 * from: a relative path is normalised, and an absolute one, one with ".." segments, or one
 * that passes through a symbolic link (which could lead anywhere) is refused before anything
 * is read, shown, saved or revealed.
 */

import { read_dir } from "../../bridge/fs";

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

/** The path below a worktree on disk, refused when any of its segments is a symbolic link. */
export async function worktree_file(root: string, path: string): Promise<string> {
  const segments = path_segments(path);
  let dir = root;
  for (const segment of segments) {
    const entry = (await read_dir(dir)).find((known) => known.name === segment);
    if (entry?.isSymlink) throw new PathRefused();
    dir = `${dir}/${segment}`;
  }
  return dir;
}
