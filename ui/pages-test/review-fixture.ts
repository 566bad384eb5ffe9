import { mkdir, writeFile } from "node:fs/promises";
import { join } from "node:path";
import type { ReviewComment, Task } from "../src/store/board-types";
import { git, git_async, untracked_diff_async, worktree_tree } from "../test/git-backend";
import { write_board } from "./board-fixture";
import type { Handler } from "./fake-backend";

export const PROJECT = "0a0b0c0d";
export const CARD = "c0000001";

function run(dir: string, ...args: string[]): void {
  const out = git(dir, args);
  if (out.code !== 0) throw new Error(`git ${args.join(" ")}: ${out.stderr}`);
}

/**
 * A started card in Review on "api" whose worktree changed src/app.ts (line 2 replaced, a line
 * added) and holds an untracked notes.md, beside a README.md it left alone; its draft holds the
 * given comments.
 */
export async function write_review_card(home: string, draft: ReviewComment[] = [], fields: Partial<Task> = {}): Promise<string> {
  const repo = join(home, "src", "api");
  await mkdir(join(repo, "src"), { recursive: true });
  run(repo, "init", "-q", "-b", "main");
  run(repo, "config", "user.email", "t@example.com");
  run(repo, "config", "user.name", "Pat Doe");
  await writeFile(join(repo, "src", "app.ts"), "const a = 1;\nconst b = 2;\nexport { a, b };\n");
  await writeFile(join(repo, "README.md"), "# Api\n");
  run(repo, "add", "-A");
  run(repo, "commit", "-q", "-m", "base");
  const worktree = join(home, ".varnok", "projects", PROJECT, "work", CARD, "api");
  run(repo, "worktree", "add", "-q", "-b", `varnok/${CARD}`, worktree, "main");
  await writeFile(join(worktree, "src", "app.ts"), "const a = 1;\nconst b = 3;\nconst c = 4;\nexport { a, b };\n");
  await writeFile(join(worktree, "notes.md"), "# Notes\n");
  const card: Task = {
    id: CARD,
    title: "Fix the login form",
    body: "Please.",
    column: "review",
    createdAt: "2026-05-01T09:00:00.000Z",
    repos: ["api"],
    baseByRepo: { api: "main" },
    branch: `varnok/${CARD}`,
    started: true,
    ranAt: "2026-05-01T09:01:00.000Z",
    reachedReviewBy: "agent",
    draft,
    comments: draft.length,
    ...fields,
  };
  await write_board(home, { id: PROJECT, name: "Shop", repos: [{ name: "api", path: repo, defaultBranch: "main" }] }, [card]);
  return worktree;
}

/** The card of `write_review_card` with its work committed, and main gone one commit ahead: README.md gained a line. */
export async function write_card_behind_main(home: string): Promise<void> {
  const worktree = await write_review_card(home);
  run(worktree, "add", "-A");
  run(worktree, "commit", "-q", "-m", "the card's work");
  const repo = join(home, "src", "api");
  await writeFile(join(repo, "README.md"), "# Api\nRead me first.\n");
  run(repo, "commit", "-q", "-am", "main moves on");
}

/** git for the page, run for real as the backend does: each run on its own, so runs asked for at once overlap. */
export function git_handlers(): Record<string, Handler> {
  return {
    git_run: (args) => git_async(args.dir, args.args),
    git_untracked_diff: (args) => untracked_diff_async(args.dir),
    worktree_tree: (args) => worktree_tree(args.dir),
  };
}
