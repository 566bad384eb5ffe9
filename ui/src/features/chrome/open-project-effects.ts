/** What follows the open project: the window title, the folders Claude Code trusts, the repos' branches. */

import { set_title } from "../../bridge/window";
import { failure_text } from "../../bridge/transport";
import { ClaudeTrust } from "../../store/agent/user-config";
import { git_raw, repo_branches } from "../../store/git";
import type { Project } from "../../store/projects";
import type { ErrorLines, ProjectFacts, WindowBoard } from "./window-core";

/** The first letters of the first two words of the repository's git user name. */
export async function user_initials(repo_path: string): Promise<string> {
  const out = await git_raw(repo_path, ["config", "user.name"]);
  if (out.code !== 0) return "";
  return out.stdout
    .trim()
    .split(/\s+/)
    .slice(0, 2)
    .map((word) => word.charAt(0).toUpperCase())
    .join("");
}

export function window_title(project: Project | undefined): string {
  return project ? `Varnok — ${project.name}` : "Varnok";
}

/**
 * Keeps the title, trusted folders, branch lists and initials in step with the open project. The
 * trusted folders are read for the first project shown, and again when Claude Code's file
 * changes (or, where it cannot be watched, for each project shown).
 */
export function follow_open_project(app: WindowBoard & ProjectFacts & ErrorLines): () => void {
  let title: string | undefined;
  let trusted_for: string | undefined;
  let trusted: ReadonlySet<string> | undefined;
  let repos_key: string | undefined;
  let branch_reads = 0;
  let trust_reads = 0;
  const read_trust = () => {
    const read = ++trust_reads;
    trust.folders().then(
      (folders) => {
        if (read !== trust_reads || folders === trusted || !app.board.snapshot().project) return;
        trusted = folders;
        app.trusted_folders_read(folders);
      },
      (error) => app.report_error(`Could not read which repos Claude Code trusts: ${failure_text(error)}`),
    );
  };
  const trust = new ClaudeTrust(() => {
    if (app.board.snapshot().project) read_trust();
  });
  const follow = () => {
    const project = app.board.snapshot().project;
    const next_title = window_title(project);
    if (next_title !== title) {
      title = next_title;
      set_title(next_title).catch(() => undefined);
    }
    if (project?.id !== trusted_for) {
      trusted_for = project?.id;
      if (project) read_trust();
    }
    const key = JSON.stringify(project?.repos.map((repo) => [repo.name, repo.path]) ?? []);
    if (key !== repos_key) {
      repos_key = key;
      if (project && project.repos.length > 0) void read_branches(app, project, ++branch_reads, () => branch_reads);
    }
  };
  follow();
  const unsubscribe = app.board.subscribe(follow);
  return () => {
    unsubscribe();
    trust.stop();
  };
}

async function read_branches(app: ProjectFacts, project: Project, read: number, latest: () => number): Promise<void> {
  const lists = await Promise.all(project.repos.map((repo) => repo_branches(repo.path)));
  const initials = await user_initials(project.repos[0].path);
  if (read !== latest()) return;
  app.branches_read(Object.fromEntries(project.repos.map((repo, i) => [repo.name, lists[i]])), initials);
}
