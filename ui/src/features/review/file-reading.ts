/**
 * The files of a card for the pane's "All" tree and its file view: a worktree read from disk,
 * a landed commit read with git (never from the checkout's files), and the file view's save
 * and reveal. A file's size is checked before its bytes are read. A worktree's files are read
 * and written beneath it (`beneath` of bridge/fs.ts): the backend refuses a link anywhere on the
 * way in the same step as the read or write, which is where the agent's swaps cannot race it.
 */

import { beneath } from "../../bridge/fs";
import { reveal_item_in_dir } from "../../bridge/opener";
import { error_text } from "../../bridge/transport";
import { git_raw, git_text } from "../../store/git";
import { split_lines } from "./diff-records";
import type { DiffSource } from "./diff-sources";
import { normal_path } from "./confined-path";
import { LARGEST_DRAWN_FILE, MOST_DRAWN_LINES } from "./limits";

export interface TreeEntry {
  name: string;
  path: string;
  dir: boolean;
}

/** The file's text, the sentence that says why the pane does not draw it, or the read's failure. */
export type FileRead = { text: string } | { refused: string } | { failed: string };

export const NOT_TEXT = "Not a text file.";

const grouped = (n: number) => n.toLocaleString();

export function size_refusal(bytes: number): string {
  return `${grouped(Math.round(bytes / 1024))} KB, over the 1 MB this pane draws.`;
}

function checked_text(text: string): FileRead {
  const lines = split_lines(text).length;
  if (lines > MOST_DRAWN_LINES) return { refused: `${grouped(lines)} lines, over the ${grouped(MOST_DRAWN_LINES)} this pane draws.` };
  return { text };
}

function by_name(a: TreeEntry, b: TreeEntry): number {
  if (a.dir !== b.dir) return a.dir ? -1 : 1;
  return a.name.localeCompare(b.name);
}

/** One directory of the source ("" for the root): what git tracks or would track, directories first. */
export async function list_tree_dir(source: DiffSource, dir: string): Promise<TreeEntry[]> {
  const entries = source.kind === "worktree" ? await worktree_entries(source.root, dir) : await commit_entries(source.root, source.rev, dir);
  return entries.sort(by_name);
}

async function worktree_entries(root: string, dir: string): Promise<TreeEntry[]> {
  const entries = (await beneath.read_dir(root, dir === "" ? "." : normal_path(dir)))
    .filter((entry) => entry.name !== ".git")
    // A link is listed as a file, never entered: where it leads is not this worktree's to show.
    .map((entry) => ({ name: entry.name, path: dir === "" ? entry.name : `${dir}/${entry.name}`, dir: entry.isDirectory && !entry.isSymlink }));
  if (entries.length === 0) return [];
  const out = await git_raw(root, ["check-ignore", "-v", "-n", "--", ...entries.map((entry) => entry.path)]);
  if (out.code === null || out.code > 1) throw new Error(`git check-ignore exited ${out.code}\n${out.stderr.trim()}`);
  const lines = out.stdout.split("\n").filter((line) => line !== "");
  if (lines.length !== entries.length) {
    throw new Error(`git check-ignore answered for ${lines.length} of ${entries.length} paths in ${dir === "" ? "." : dir}`);
  }
  return entries.filter((_, i) => lines[i].startsWith("::\t"));
}

async function commit_entries(root: string, rev: string, dir: string): Promise<TreeEntry[]> {
  // After "--end-of-options" every word is the revision or a path ("--" would be a path too).
  const args = ["ls-tree", "-z", "--end-of-options", rev];
  if (dir !== "") args.push(`${normal_path(dir)}/`);
  const listing = await git_text(root, args);
  return listing
    .split("\0")
    .filter((record) => record !== "")
    .flatMap((record) => {
      const tab = record.indexOf("\t");
      const type = record.slice(0, tab).split(" ")[1];
      const path = record.slice(tab + 1);
      if (type !== "tree" && type !== "blob") return [];
      return [{ name: path.slice(path.lastIndexOf("/") + 1), path, dir: type === "tree" }];
    });
}

/** The file's text for the file view, or why it is not drawn. */
export async function read_review_file(source: DiffSource, path: string): Promise<FileRead> {
  return source.kind === "worktree" ? read_worktree_file(source.root, path) : read_commit_file(source.root, source.rev, path);
}

async function read_worktree_file(root: string, path: string): Promise<FileRead> {
  const file = normal_path(path);
  const { size } = await beneath.stat(root, file);
  if (size > LARGEST_DRAWN_FILE) return { refused: size_refusal(size) };
  const bytes = await beneath.read_file(root, file);
  if (bytes.includes(0)) return { refused: NOT_TEXT };
  try {
    return checked_text(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
  } catch {
    return { refused: NOT_TEXT };
  }
}

async function read_commit_file(root: string, rev: string, path: string): Promise<FileRead> {
  const object = `${rev}:${normal_path(path)}`;
  const size = Number(await git_text(root, ["cat-file", "-s", "--end-of-options", object]));
  if (size > LARGEST_DRAWN_FILE) return { refused: size_refusal(size) };
  const out = await git_raw(root, ["show", "--end-of-options", object]);
  if (out.code !== 0) throw new Error(`git show ${object} exited ${out.code}\n${out.stderr.trim()}`);
  if (out.stdout.includes("\0") || out.stdout.includes("\uFFFD")) return { refused: NOT_TEXT };
  return checked_text(out.stdout);
}

export const CHANGED_ON_DISK =
  "This file has changed on disk since the edit began — the agent has written it. Refresh to save over what is there now, or Discard to take its version.";

/**
 * Writes an edit over a worktree file, unless the file changed since the edit began. The file
 * is replaced whole beneath the worktree, never written through a link.
 */
export async function save_review_file(root: string, path: string, edit: { was: string; text: string }): Promise<void> {
  const file = normal_path(path);
  const now = new TextDecoder().decode(await beneath.read_file(root, file));
  if (now !== edit.was) throw new Error(CHANGED_ON_DISK);
  await beneath.write_text_file(root, file, edit.text);
}

/**
 * Shows the file in the system's file manager. A worktree's file is looked up beneath it first,
 * so a link is not revealed; the file manager is then handed the path, which it only shows.
 */
export async function reveal_review_file(source: DiffSource, path: string): Promise<void> {
  const shown = `${source.root}/${normal_path(path)}`;
  try {
    if (source.kind === "worktree") await beneath.stat(source.root, normal_path(path));
    await reveal_item_in_dir(shown);
  } catch (error) {
    if (source.kind === "commit") throw new Error(`Nothing at ${shown}. This task's files are read at the commit it landed, and your checkout has moved since.`);
    throw new Error(`Could not reveal ${shown}: ${error_text(error)}`);
  }
}
