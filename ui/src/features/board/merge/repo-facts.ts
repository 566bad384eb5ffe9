/**
 * What the board reads of one repo's refs and own checkout, each fact read once and kept
 * for as long as the caller keeps the object: a staleness refresh asks the same questions
 * of a repo for every Approved card, and a repo does not change under a refresh.
 */

import { git_raw, list_worktrees, type WorktreeEntry } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checkout_branch, tracked_changes } from "../repo-git";

export class RepoFacts {
  private refs: Promise<ReadonlySet<string>> | undefined;
  private checkout_: Promise<string> | undefined;
  private tracked_: Promise<string> | undefined;
  private worktrees_: Promise<WorktreeEntry[]> | undefined;

  constructor(readonly repo: Repo) {}

  /** Facts already read elsewhere: the full ref names, the checked-out branch and, when read, the tracked changes. */
  static known(repo: Repo, read: { refs: readonly string[]; checkout: string; tracked?: string }): RepoFacts {
    const facts = new RepoFacts(repo);
    facts.refs = Promise.resolve(new Set(read.refs));
    facts.checkout_ = Promise.resolve(read.checkout);
    if (read.tracked !== undefined) facts.tracked_ = Promise.resolve(read.tracked);
    return facts;
  }

  /** Whether the repo has the local branch. */
  async has_branch(branch: string): Promise<boolean> {
    return (await this.ref_names()).has(`refs/heads/${branch}`);
  }

  /** Whether origin's copy of the branch is known to the repo. */
  async has_origin_branch(branch: string): Promise<boolean> {
    return (await this.ref_names()).has(`refs/remotes/origin/${branch}`);
  }

  /** The branch checked out in the repo's own directory; empty when detached or unknown. */
  checkout(): Promise<string> {
    return (this.checkout_ ??= checkout_branch(this.repo));
  }

  /** The own checkout's uncommitted changes to tracked files; fails when git fails. */
  tracked(): Promise<string> {
    return (this.tracked_ ??= tracked_changes(this.repo));
  }

  worktrees(): Promise<WorktreeEntry[]> {
    return (this.worktrees_ ??= list_worktrees(this.repo.path));
  }

  /** Every local branch and origin's, as full ref names; none when git cannot list them. */
  private ref_names(): Promise<ReadonlySet<string>> {
    return (this.refs ??= git_raw(this.repo.path, ["for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes/origin"]).then(
      (out) => new Set(out.code === 0 ? out.stdout.split("\n").map((line) => line.trim()).filter((line) => line !== "") : []),
    ));
  }
}
