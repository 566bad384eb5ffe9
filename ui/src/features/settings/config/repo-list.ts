/** The Repos tab's rules: adding and repointing a checked folder, and each repo's branch choices. */

import { is_path_component } from "../../../store/paths";
import type { Repo } from "../../../store/projects";

/** What the Repos tab shows under its list: the text, the folder "Initialise it" works on, the repo being repointed. */
export interface RepoProblem {
  text: string;
  path?: string;
  at?: number;
}

/** A repo is named after the last non-empty "/"-separated segment of its top-level folder. */
export function repo_name_from(top: string): string {
  return top.split("/").filter((segment) => segment !== "").pop() ?? "";
}

/**
 * The list with the checked repository appended, last in the default merge order, or why not.
 * Its name becomes a folder in every card's work folder, so it must be one path component.
 */
export function add_repo(repos: readonly Repo[], top: string, base: string): { repos: Repo[] } | { problem: string } {
  const name = repo_name_from(top);
  if (!is_path_component(name)) return { problem: `not a repository name: ${name}` };
  if (repos.some((repo) => repo.path === top)) return { problem: "Already registered on this project." };
  if (repos.some((repo) => repo.name === name)) return { problem: `Another repo is already called “${name}”.` };
  return { repos: [...repos, { name, path: top, defaultBranch: base }] };
}

/** The repo at that index moved to the checked folder: its name and setup stay, its default branch is the one found there. */
export function repoint_repo(repos: readonly Repo[], at: number, top: string, base: string): Repo[] {
  return repos.map((repo, i) => (i === at ? { ...repo, path: top, defaultBranch: base } : repo));
}

/** The branch chooser's options: the repo's local branches, its current default first when they lack it. */
export function branch_options(repo: Repo, branches: readonly string[] | undefined): string[] {
  const listed = branches ?? [];
  return listed.includes(repo.defaultBranch) ? [...listed] : [repo.defaultBranch, ...listed];
}

