import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { beforeEach } from "vitest";
import { card_worktree_dir } from "../../../src/store/paths";
import type { Task } from "../../../src/store/board-types";
import type { Repo } from "../../../src/store/projects";
import { use_fixture, type Fixture } from "../../fixture";
import { git, make_repo, serve_git } from "../../git-backend";

export const PROJECT = "aaaa0001";

/**
 * A repository "api" on main with a.txt, b.txt and a .gitignore of "*.log", and a started
 * card "k1" forked from main with its worktree where the data layer puts it (branch k1).
 */
export interface ReviewWorld {
  f: Fixture;
  repo: Repo;
  worktree: string;
  card: Task;
}

export function run(dir: string, ...args: string[]): string {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(`git ${args.join(" ")}: ${out.stderr}`);
  return out.stdout.trim();
}

export async function write(dir: string, file: string, content: string | Uint8Array, mode?: number): Promise<void> {
  await fsp.mkdir(path.dirname(path.join(dir, file)), { recursive: true });
  await fsp.writeFile(path.join(dir, file), content, mode === undefined ? undefined : { mode });
}

export async function commit_all(dir: string, message: string): Promise<void> {
  run(dir, "add", "-A");
  run(dir, "commit", "-q", "-m", message);
}

export function use_review_world(): ReviewWorld {
  const f = use_fixture();
  const w = { f } as ReviewWorld;
  beforeEach(async () => {
    serve_git(f.bridge);
    const dir = await make_repo(path.join(f.home, "repos", "api"));
    await write(dir, "a.txt", "one\ntwo\n");
    await write(dir, "b.txt", "bee\n");
    await write(dir, ".gitignore", "*.log\n");
    await commit_all(dir, "base");
    w.repo = { name: "api", path: dir, defaultBranch: "main" };
    w.worktree = await card_worktree_dir(f.store.root, { project: PROJECT, card: "k1", repo: "api" });
    run(dir, "worktree", "add", "-q", "-b", "k1", w.worktree, "main");
    w.card = { id: "k1", title: "Work", body: "", column: "review", createdAt: "2026-01-01T00:00:00.000Z", repos: ["api"], baseByRepo: { api: "main" }, branch: "k1", started: true };
    // A dozen git runs: a busy machine makes them slow.
  }, 30_000);
  return w;
}
