import * as fsp from "node:fs/promises";
import * as path from "node:path";
import type { Task } from "../../../../src/store/board-types";
import type { Repo } from "../../../../src/store/projects";
import { git } from "../../../git-backend";
import { PROJECT, started_fields, worktree_of, type BoardWorld } from "./board-world";

/** Runs git and answers its trimmed output; a failure fails the test's set-up. */
export function run_git(dir: string, ...args: string[]): string {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(`git ${args.join(" ")} in ${dir}: ${out.stderr}`);
  return out.stdout.trim();
}

/** Writes a file in a checkout and commits it there; answers the commit. */
export async function commit_file(dir: string, file: string, text: string, message = `change ${file}`): Promise<string> {
  await fsp.mkdir(path.dirname(path.join(dir, file)), { recursive: true });
  await fsp.writeFile(path.join(dir, file), text);
  run_git(dir, "add", "--", file);
  run_git(dir, "commit", "-q", "-m", message);
  return run_git(dir, "rev-parse", "HEAD");
}

/** A bare repository made locally as the repo's "origin", with main pushed to it; answers its path. */
export async function add_origin(w: BoardWorld, repo: Repo): Promise<string> {
  const bare = path.join(w.f.home, "origins", `${repo.name}.git`);
  await fsp.mkdir(bare, { recursive: true });
  run_git(bare, "init", "-q", "--bare", "-b", "main");
  run_git(repo.path, "remote", "add", "origin", bare);
  run_git(repo.path, "push", "-q", "-u", "origin", "main");
  return bare;
}

/** A commit made on origin's branch by someone else: through a clone of the bare repository. */
export async function commit_on_origin(w: BoardWorld, bare: string, branch: string, file: string, text: string): Promise<string> {
  const clone = path.join(w.f.home, "clones", `${path.basename(bare)}-${Date.now()}-${Math.random().toString(16).slice(2)}`);
  run_git(path.dirname(bare), "clone", "-q", "-b", branch, bare, clone);
  run_git(clone, "config", "user.email", "o@example.com");
  run_git(clone, "config", "user.name", "o");
  const commit = await commit_file(clone, file, text);
  run_git(clone, "push", "-q", "origin", branch);
  return commit;
}

/**
 * A started card in Approved whose branch has one commit of its own in each repo (the file
 * named after the card), made in its worktree as its agent would.
 */
export async function approved_card(w: BoardWorld, id: string, repos: string[], fields: Partial<Task> = {}, project = PROJECT): Promise<Partial<Task>> {
  const started = await started_fields(w, id, repos, project);
  for (const repo of repos) await commit_file(worktree_of(w, id, repo, project), `${id}.txt`, `${id} in ${repo}\n`, `work of ${id}`);
  return {
    column: "approved",
    repos,
    baseByRepo: Object.fromEntries(repos.map((repo) => [repo, "main"])),
    ...started,
    ...fields,
  };
}

/** The subjects of a branch's first-parent history, newest first. */
export function first_parent_subjects(dir: string, ref: string): string[] {
  return run_git(dir, "log", "--first-parent", "--format=%s", ref).split("\n");
}

/** Whether the ref exists in the repository. */
export function has_ref(dir: string, ref: string): boolean {
  return git(dir, ["rev-parse", "--verify", "--quiet", ref]).code === 0;
}

/** Makes the bare repository refuse every push, as a protected branch does. */
export async function protect(bare: string): Promise<void> {
  const hook = path.join(bare, "hooks", "pre-receive");
  await fsp.mkdir(path.dirname(hook), { recursive: true });
  await fsp.writeFile(hook, "#!/bin/sh\necho 'main is a protected branch' >&2\nexit 1\n", { mode: 0o755 });
}

/**
 * For tests that run many git commands in a row: a machine busy with other builds can take
 * far longer than the default limit, which is a guard against hangs and not a measure.
 */
export const GIT_STEPS = { timeout: 180_000 };

/** How long a test waits for work the board set going in the background (a settle, a refresh, a queue run). */
export const SETTLES = { timeout: 60_000, interval: 100 };
