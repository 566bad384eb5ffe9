import { spawn, spawnSync } from "node:child_process";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import type { NodeBridge } from "./node-bridge";

/**
 * Answers `git_run` by running the real git, as the backend does, and `git_untracked_diff` the
 * way it reads: each untracked, not ignored file as git's own new-file diff, in git's order.
 */
export function serve_git(bridge: NodeBridge): void {
  bridge.commands.git_run = (a) => git(a.dir, a.args);
  bridge.commands.git_untracked_diff = (a) => untracked_diff(a.dir);
}

export function untracked_diff(dir: string): string {
  const listed = git(dir, ["ls-files", "--others", "--exclude-standard", "-z"]).stdout;
  return listed
    .split("\0")
    .filter((path) => path !== "" && !path.endsWith("/"))
    .map((path) => git(dir, ["diff", "--no-index", "--", "/dev/null", path]).stdout)
    .join("");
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
export async function untracked_diff_async(dir: string): Promise<string> {
  const listed = (await git_async(dir, ["ls-files", "--others", "--exclude-standard", "-z"])).stdout;
  const texts: string[] = [];
  for (const path of listed.split("\0")) {
    if (path !== "" && !path.endsWith("/")) texts.push((await git_async(dir, ["diff", "--no-index", "--", "/dev/null", path])).stdout);
  }
  return texts.join("");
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
