/** Pushing a merged target to origin, under its full name and never forced. */

import { git_raw } from "../../../store/git";
import type { Repo } from "../../../store/projects";
import { checked_branch } from "../branch-names";
import { error_output, has_origin } from "../repo-git";

/** Pushes the target to origin; answers the refusal's text, or undefined when pushed or there is no origin. */
export async function push_target(repo: Repo, target: string): Promise<string | undefined> {
  if (!(await has_origin(repo.path))) return undefined;
  // A full refspec: a bare name such as "+main" would otherwise ask for a forced push.
  const ref = `refs/heads/${checked_branch(target)}`;
  const out = await git_raw(repo.path, ["push", "-u", "origin", "--end-of-options", `${ref}:${ref}`]);
  if (out.code === 0) return undefined;
  return `Merged, but pushing ${target} failed. The merge is on the branch; only the remote is behind:\n${error_output(out)}`;
}
