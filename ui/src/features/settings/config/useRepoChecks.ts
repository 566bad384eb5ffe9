import { useEffect, useState } from "react";
import { claude_trusted_folders } from "../../../store/agent/user-config";
import { repo_branches } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { check_repo } from "../repo-check";

/** What the sheet learns of its repos from the machine. */
export interface RepoChecks {
  /** Names of the repos whose folder failed its check. */
  missing: ReadonlySet<string>;
  /** Paths Claude Code does not trust; empty until read. */
  untrusted: ReadonlySet<string>;
  /** Each repo's local branches, by repo name; absent until read. */
  branches: Readonly<Record<string, readonly string[]>>;
}

function with_member(set: ReadonlySet<string>, member: string, present: boolean): ReadonlySet<string> {
  if (set.has(member) === present) return set;
  const next = new Set(set);
  if (present) next.add(member);
  else next.delete(member);
  return next;
}

/**
 * Checks every repo and reads its branches whenever the list changes, and reads which folders
 * Claude Code trusts whenever the set of paths changes. The reads run side by side and are
 * never cancelled: each answer replaces the one before when it arrives. A check that fails
 * (git cannot run) or a trust file that cannot be read changes nothing.
 */
export function useRepoChecks(repos: readonly Repo[]): RepoChecks {
  const [missing, set_missing] = useState<ReadonlySet<string>>(new Set());
  const [untrusted, set_untrusted] = useState<ReadonlySet<string>>(new Set());
  const [branches, set_branches] = useState<Record<string, readonly string[]>>({});

  useEffect(() => {
    for (const { name, path } of repos) {
      check_repo(path).then(
        (check) => set_missing((known) => with_member(known, name, !check.ok)),
        () => undefined,
      );
      repo_branches(path).then(
        (list) => set_branches((known) => ({ ...known, [name]: list })),
        () => undefined,
      );
    }
  }, [repos]);

  const paths = [...new Set(repos.map((repo) => repo.path))].sort();
  const paths_key = JSON.stringify(paths);
  useEffect(() => {
    claude_trusted_folders().then(
      (trusted) => set_untrusted(new Set(paths.filter((path) => !trusted.has(path)))),
      () => undefined,
    );
  }, [paths_key]);

  return { missing, untrusted, branches };
}
