import { spawn, spawnSync } from "node:child_process";
import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import type { NodeBridge } from "./node-bridge";

/**
 * Answers `git_run` by running the real git, as the backend does, `git_untracked_diff` the
 * way it reads (each untracked, not ignored file as git's own new-file diff, in git's order), and
 * `worktree_tree` as it reads it, through an index of its own.
 */
export function serve_git(bridge: NodeBridge): void {
  bridge.commands.git_run = (a) => git(a.dir, a.args);
  bridge.commands.git_untracked_diff = (a) => untracked_diff(a.dir);
  bridge.commands.worktree_tree = (a) => worktree_tree(a.dir);
}

export function worktree_tree(dir: string): string {
  const scratch = fs.mkdtempSync(path.join(fs.realpathSync(process.env.TMPDIR ?? "/tmp"), "tree-index-"));
  const env = { ...process.env, GIT_INDEX_FILE: path.join(scratch, "index") };
  try {
    for (const args of [["read-tree", "HEAD"], ["add", "-A"]]) spawnSync("git", ["-C", dir, ...args], { env });
    return spawnSync("git", ["-C", dir, "write-tree"], { env, encoding: "utf8" }).stdout.trim();
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

/** The untracked files the backend diffs: no larger than these. */
const LARGEST_DIFFED_FILE = 1 << 20;
const MOST_DIFFED_LINES = 5_000;

/** The untracked files in the backend's answer: those within its limits diffed, the others by size (none behind a link). */
function untracked_answer(dir: string, paths: string[], diff_of: (within: string[]) => string) {
  const too_large = paths.flatMap((file) => {
    const info = fs.lstatSync(path.join(dir, file), { throwIfNoEntry: false });
    if (!info?.isFile()) return [];
    if (info.size > LARGEST_DIFFED_FILE) return [{ path: file, size: info.size }];
    const text = fs.readFileSync(path.join(dir, file), "latin1");
    const lines = (text.match(/\n/g)?.length ?? 0) + (text === "" || text.endsWith("\n") ? 0 : 1);
    return lines > MOST_DIFFED_LINES ? [{ path: file, size: info.size, lines }] : [];
  });
  const within = paths.filter((file) => !too_large.some((large) => large.path === file));
  return { diff: diff_of(within), tooLarge: too_large, notReadable: [] as string[] };
}

const untracked_paths = (listed: string) => listed.split("\0").filter((path) => path !== "" && !path.endsWith("/"));

export function untracked_diff(dir: string) {
  const listed = git(dir, ["ls-files", "--others", "--exclude-standard", "-z"]).stdout;
  return untracked_answer(dir, untracked_paths(listed), (within) =>
    within.map((path) => git(dir, ["diff", "--no-index", "--", "/dev/null", path]).stdout).join(""),
  );
}

export function git(dir: string, args: string[]) {
  const r = spawnSync("git", ["-C", dir, ...args], { encoding: "utf8" });
  return { code: r.status, stdout: r.stdout, stderr: r.stderr };
}

/**
 * `git` without holding up the process: runs that the page asks for at once overlap, as they
 * do on the backend's thread pool (a page or benchmark served by `git` waits for each in turn).
 */
export function git_async(dir: string, args: string[]): Promise<{ code: number | null; stdout: string; stderr: string }> {
  return new Promise((resolve, reject) => {
    const child = spawn("git", ["-C", dir, ...args]);
    let stdout = "";
    let stderr = "";
    child.stdout.setEncoding("utf8").on("data", (chunk: string) => (stdout += chunk));
    child.stderr.setEncoding("utf8").on("data", (chunk: string) => (stderr += chunk));
    child.on("error", reject);
    child.on("close", (code) => resolve({ code, stdout, stderr }));
  });
}

/** `untracked_diff` through `git_async`: the files are still read one after another, in git's order. */
export async function untracked_diff_async(dir: string) {
  const listed = (await git_async(dir, ["ls-files", "--others", "--exclude-standard", "-z"])).stdout;
  const texts: string[] = [];
  const answer = untracked_answer(dir, untracked_paths(listed), () => "");
  for (const path of untracked_paths(listed)) {
    if (!answer.tooLarge.some((file) => file.path === path)) texts.push((await git_async(dir, ["diff", "--no-index", "--", "/dev/null", path])).stdout);
  }
  return { ...answer, diff: texts.join("") };
}

/** A repository on branch main with one commit. */
export async function make_repo(dir: string): Promise<string> {
  await fsp.mkdir(dir, { recursive: true });
  for (const args of [
    ["init", "-q", "-b", "main"],
    ["config", "user.email", "t@example.com"],
    ["config", "user.name", "t"],
    ["commit", "-q", "--allow-empty", "-m", "first"],
  ]) {
    const r = git(dir, args);
    if (r.code !== 0) throw new Error(r.stderr);
  }
  return path.resolve(dir);
}
