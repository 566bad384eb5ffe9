/**
 * Watching a repository's refs: the git directory, the folders of the watched branches' refs
 * and packed-refs. A batch of changes calls back only when the repo's signature (the watched
 * refs, the checked-out branch and the checkout's tracked changes) differs from the last one,
 * so writes that leave all of them as they were call nothing.
 */

import { allow_dir } from "../../../backend/application";
import { exists, watch } from "../../../bridge/fs";
import { join } from "../../../bridge/path";
import { git_raw, git_text } from "../../../store/git";
import { checked_branch } from "../branch-names";

/** How long a repo's changes must be quiet before its signature is read again. */
const REFS_DEBOUNCE_MS = 200;

export interface GitDirs {
  /** The repository's own git directory (a worktree's keeps its HEAD and index there). */
  git_dir: string;
  /** Where the refs live; the same as `git_dir` unless the repo is a linked worktree. */
  common_dir: string;
}

/** The real git directories, also when `.git` is a file (a linked worktree or a submodule). */
export async function git_dirs(repo_path: string): Promise<GitDirs> {
  const [git_dir, common_dir] = (await git_text(repo_path, ["rev-parse", "--path-format=absolute", "--git-dir", "--git-common-dir"])).split("\n");
  return { git_dir: git_dir.trim(), common_dir: (common_dir ?? git_dir).trim() };
}

/** The paths whose changes may move a watched ref, the checked-out branch or the index. */
export async function watched_paths({ git_dir, common_dir }: GitDirs, branches: readonly string[]): Promise<string[]> {
  const paths = [git_dir, common_dir];
  const heads = await join(common_dir, "refs", "heads");
  for (const branch of branches) {
    const folders = branch.split("/").slice(0, -1);
    const folder = folders.length > 0 ? await join(heads, ...folders) : heads;
    paths.push((await exists(folder)) ? folder : heads);
  }
  const packed = await join(common_dir, "packed-refs");
  if (await exists(packed)) paths.push(packed);
  return [...new Set(paths)];
}

/** The repo's signature; undefined when git could not read the refs or the status. */
export async function repo_signature(repo_path: string, branches: readonly string[]): Promise<string | undefined> {
  const refs = branches.map((branch) => `refs/heads/${checked_branch(branch)}`);
  const [listed, head, status] = await Promise.all([
    refs.length > 0 ? git_raw(repo_path, ["for-each-ref", "--format=%(objectname) %(refname)", "--end-of-options", ...refs]) : undefined,
    git_raw(repo_path, ["symbolic-ref", "--quiet", "--short", "HEAD"]),
    git_raw(repo_path, ["status", "--porcelain", "--untracked-files=no"]),
  ]);
  if ((listed && listed.code !== 0) || status.code !== 0) return undefined;
  return [listed?.stdout ?? "", head.stdout, status.stdout].join("\0");
}

/** Watches the repo's refs and calls back when its signature changes; answers how to stop. */
export async function watch_repo_refs(repo_path: string, branches: readonly string[], callback: () => void): Promise<() => Promise<void>> {
  const dirs = await git_dirs(repo_path);
  for (const dir of new Set([dirs.git_dir, dirs.common_dir])) await allow_dir(dir);
  const paths = await watched_paths(dirs, branches);
  let last = await repo_signature(repo_path, branches);
  let reading: Promise<void> = Promise.resolve();
  const on_change = () => {
    reading = reading.then(async () => {
      const signature = await repo_signature(repo_path, branches).catch(() => undefined);
      if (signature !== undefined && signature === last) return;
      last = signature;
      callback();
    });
  };
  // Each path is watched by itself, without its subfolders.
  return watch(paths, on_change, { delayMs: REFS_DEBOUNCE_MS });
}
