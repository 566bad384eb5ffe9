/**
 * Each repository's worktree paths as git last listed them, kept while a watch sees no change
 * where git records its worktrees: the admin folder ("worktrees" in the repository's git folder)
 * with everything below it, and the git folder itself for that folder's making or removal. A
 * repository that cannot be watched is listed every time.
 */

import { allow_dir } from "../../../backend/application";
import { exists, watch } from "../../../bridge/fs";
import { join } from "../../../bridge/path";
import { list_worktrees } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { git_dirs } from "../polling/repo-watch";

/** A burst of git's writes makes one change. */
const WORKTREES_QUIET_MS = 200;

interface KeptList {
  /** The watches' ends, none when the repository could not be watched. */
  watching: Promise<(() => Promise<void>)[] | undefined>;
  paths?: string[];
  /** Counts the changes seen, so a listing that a change overtook is not kept. */
  changes: number;
}

export class WorktreeLists {
  private readonly repos = new Map<string, KeptList>();

  /** Every worktree path of the repositories. */
  async paths(repos: readonly Repo[]): Promise<Set<string>> {
    const lists = await Promise.all(repos.map((repo) => this.list(repo.path)));
    return new Set(lists.flat());
  }

  /** Ends every watch. */
  stop(): void {
    for (const repo of [...this.repos.keys()]) this.forget(repo);
  }

  private async list(repo_path: string): Promise<string[]> {
    let kept = this.repos.get(repo_path);
    if (!kept) {
      const made: KeptList = { watching: Promise.resolve(undefined), changes: 0 };
      made.watching = this.watch(repo_path, made);
      this.repos.set(repo_path, made);
      kept = made;
    }
    const watched = (await kept.watching) !== undefined;
    if (kept.paths) return kept.paths;
    const before = kept.changes;
    const paths = (await list_worktrees(repo_path)).map((entry) => entry.path);
    if (watched && kept.changes === before && this.repos.get(repo_path) === kept) kept.paths = paths;
    return paths;
  }

  private async watch(repo_path: string, kept: KeptList): Promise<(() => Promise<void>)[] | undefined> {
    const stops: (() => Promise<void>)[] = [];
    const changed = () => {
      kept.changes++;
      kept.paths = undefined;
    };
    try {
      const { common_dir } = await git_dirs(repo_path);
      await allow_dir(common_dir);
      const admin = await join(common_dir, "worktrees");
      // The admin folder made or removed: watched anew, from the next listing on.
      const admin_changed = (paths: string[]) => {
        if (paths.includes(admin) && this.repos.get(repo_path) === kept) this.forget(repo_path);
      };
      stops.push(await watch([common_dir], admin_changed, { delayMs: WORKTREES_QUIET_MS }));
      if (await exists(admin)) stops.push(await watch([admin], changed, { delayMs: WORKTREES_QUIET_MS, recursive: true }));
      return stops;
    } catch {
      for (const stop of stops) void stop().catch(() => undefined);
      return undefined;
    }
  }

  private forget(repo_path: string): void {
    const kept = this.repos.get(repo_path);
    if (!kept) return;
    this.repos.delete(repo_path);
    kept.changes++;
    kept.paths = undefined;
    void kept.watching.then((stops) => stops?.forEach((stop) => void stop().catch(() => undefined)));
  }
}
