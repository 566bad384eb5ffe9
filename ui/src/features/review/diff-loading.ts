/**
 * A card's diff in one repo over a scope: the worktree against its fork point (committed,
 * staged, unstaged and untracked work), the branch's commits when the worktree is gone, or
 * the landed merge for a card that reached Done. Every call reads again; nothing is kept.
 * A file over the review's limits is listed as too large, its text never read (large-files.ts).
 */

import { git_untracked_diff, worktree_tree } from "../../backend/processes";
import { beneath, exists } from "../../bridge/fs";
import type { Task } from "../../store/board-types";
import { git_ok, git_raw, git_text } from "../../store/git";
import type { Repo } from "../../store/projects";
import { for_each_at_most } from "../../ui/bounded-pool";
import { parse_diff_result } from "./diff-parse";
import { EMPTY_DIFF, diff_file_path, diff_result, type DiffFile, type DiffResult } from "./diff-records";
import { fork_ref, type ReviewedWork } from "../board";
import { landed_record, type DiffScope } from "./diff-sources";
import { unreadable_file_record } from "./unreadable-files";
import {
  excluding,
  large_file_record,
  parse_numstat,
  parse_raw,
  parse_tree_sizes,
  too_large_by_lines,
  too_large_by_size,
  type LargeFile,
  type RawEntry,
} from "./large-files";

/**
 * A diff's whole text: git's output as it came (a blank context line at its end must stay),
 * failing as `git_text` does. Revisions come after "--end-of-options", so a base or branch
 * that begins with "-" is never read as an option.
 */
async function diff_text(dir: string, args: string[]): Promise<string> {
  const out = await git_raw(dir, args);
  if (out.code !== 0) throw new Error(`git -C ${dir} ${args.join(" ")} exited ${out.code}\n${out.stderr.trim()}`);
  return out.stdout;
}

const has_commit = (dir: string, rev: string) => git_ok(dir, ["rev-parse", "--verify", "--quiet", "--end-of-options", rev]);

/** The last commit: against its parent, or whole for a root commit. */
async function last_commit_diff(dir: string, rev: string): Promise<DiffFile[]> {
  if (await has_commit(dir, `${rev}^`)) return limited_diff(dir, ["diff"], [`${rev}^`, rev]);
  return limited_diff(dir, ["show", "--format="], [rev]);
}

/** How many files are sized at once: each is one call through the bridge. */
const SIZED_AT_ONCE = 16;

/**
 * The sizes of the entries' files in the worktree, looked up beneath it (a deleted or unreadable
 * one has none, nor has a link or a file behind one: its size would be of what it leads to).
 */
async function sizes_in(worktree: string, entries: RawEntry[]): Promise<Map<string, number>> {
  const sizes = new Map<string, number>();
  const present = entries.filter((entry) => entry.status !== "D");
  await for_each_at_most(present, SIZED_AT_ONCE, async (entry) => {
    const info = await beneath.stat(worktree, entry.path).catch(() => undefined);
    if (info?.isFile) sizes.set(entry.path, info.size);
  });
  return sizes;
}

/** The sizes of the entries' files at a commit, from its tree (a deleted one has none). */
async function sizes_at(dir: string, rev: string, entries: RawEntry[]): Promise<Map<string, number>> {
  const present = entries.filter((entry) => entry.status !== "D").map((entry) => entry.path);
  return parse_tree_sizes(await git_text(dir, ["ls-tree", "-l", "-z", "--end-of-options", rev, "--", ...present]));
}

/**
 * `command` (a diff or a show) over `revs`, asked in steps so that git writes no text that is not
 * shown: which files changed, their sizes (in `worktree` when it is given, else at the last of
 * `revs`), how many lines changed in the others, then the text of those within the limits. The
 * files too large are listed in git's order among the others, without hunks.
 */
async function limited_diff(dir: string, command: string[], revs: string[], worktree?: string): Promise<DiffFile[]> {
  const run = (options: string[], leave_out: LargeFile[] = []) =>
    diff_text(dir, [...command, ...options, "--end-of-options", ...revs, "--", ...excluding(leave_out)]);
  const entries = parse_raw(await run(["--raw", "-z"]));
  if (entries.length === 0) return [];
  const sizes = worktree ? await sizes_in(worktree, entries) : await sizes_at(dir, revs[revs.length - 1], entries);
  const by_size = too_large_by_size(entries, sizes);
  const lines = by_size.length < entries.length ? parse_numstat(await run(["--numstat", "-z"], by_size)) : new Map<string, number>();
  const large = [...by_size, ...too_large_by_lines(entries, lines)];
  const shown = large.length < entries.length ? parse_diff_result(await run([], large)).files : [];
  const order = new Map(entries.map((entry, index) => [entry.path, index]));
  const files = [...shown, ...large.map(large_file_record)];
  return files.sort((a, b) => (order.get(diff_file_path(a)) ?? 0) - (order.get(diff_file_path(b)) ?? 0));
}

function base_reference(card: Task, repo: Repo, scope: DiffScope): string | undefined {
  return scope === "trunk" ? repo.defaultBranch : fork_ref(card, repo.name);
}

/**
 * A card's diff in a repo, with the commit a started card's diff was read from and, for one read in
 * its worktree in Review, the worktree's tree as the diff showed it, named while the diff is drawn:
 * null when the worktree changed while it was read, undefined when it could not be named.
 */
export type CardDiff = DiffResult & { commit?: string; tree?: Promise<string | null | undefined> };

/** What the diffs were read from: each repo's commit, and the worktree's tree where one was named. */
export async function reviewed_work(diffs: Readonly<Record<string, CardDiff>>): Promise<ReviewedWork> {
  const entries = Object.entries(diffs);
  const trees = await Promise.all(entries.map(async ([repo, diff]) => [repo, await diff.tree] as const));
  return {
    commits: Object.fromEntries(entries.flatMap(([repo, diff]) => (diff.commit === undefined ? [] : [[repo, diff.commit]]))),
    trees: Object.fromEntries(trees.filter((entry): entry is [string, string | null] => entry[1] !== undefined)),
  };
}

/** `worktree` is the card's worktree of the repo. */
export async function read_card_diff(card: Task, repo: Repo, worktree: string, scope: DiffScope = "fork"): Promise<CardDiff> {
  if (!card.started) return read_landed_diff(card, repo, scope);
  // The worktree is read while its presence is asked, so a load waits for one answer, not two
  // in turn; a gone worktree's failed read is dropped and its branch read instead.
  const in_worktree = read_worktree_diff(card, repo, worktree, scope);
  in_worktree.catch(() => undefined);
  if (!(await exists(worktree))) return read_branch_diff(card, repo, scope);
  return in_worktree;
}

/**
 * The worktree's diff and its HEAD, read before the files: a commit the agent makes meanwhile
 * may show in the diff, but is never the commit answered. In Review, where the pane offers
 * Approve, the worktree's tree is named as the files are read and again once they were: what
 * Approve lands is held to it, so a change the agent makes after the person looked does not land
 * unseen. (Naming it hashes every changed file, however large: it is not waited for to draw the
 * diff, nor done at every turn.)
 */
async function read_worktree_diff(card: Task, repo: Repo, worktree: string, scope: DiffScope): Promise<CardDiff> {
  const commit = await git_text(worktree, ["rev-parse", "--verify", "HEAD^{commit}"]);
  if (card.column !== "review") return { ...(await worktree_diff_from(card, repo, worktree, scope, commit)), commit };
  const before = tree_of_worktree(worktree);
  const diff = await worktree_diff_from(card, repo, worktree, scope, commit);
  return { ...diff, commit, tree: tree_as_read(worktree, before) };
}

/** The worktree's tree, uncommitted work included; none when it cannot be named. */
const tree_of_worktree = (worktree: string) => worktree_tree(worktree).catch(() => undefined);

/** The tree named again now that the files were read: null when it is not the one named before. */
async function tree_as_read(worktree: string, before: Promise<string | undefined>): Promise<string | null | undefined> {
  const after = tree_of_worktree(worktree);
  const [first, second] = [await before, await after];
  if (first === undefined || second === undefined) return undefined;
  return first === second ? second : null;
}

async function worktree_diff_from(card: Task, repo: Repo, worktree: string, scope: DiffScope, commit: string): Promise<DiffResult> {
  if (scope === "commit") return diff_result(await last_commit_diff(worktree, commit));
  const base = base_reference(card, repo, scope);
  if (base === undefined) return EMPTY_DIFF;
  // The worktree against the fork point; the untracked files are read beside it.
  const [tracked, untracked] = await Promise.all([
    limited_diff(worktree, ["diff", "--merge-base"], [base], worktree),
    read_untracked(worktree),
  ]);
  return diff_result([...tracked, ...untracked]);
}

/**
 * Each untracked, not ignored file as a new file; those over the limits, which the backend does not
 * diff, and those it did not read for a link on their way, without text.
 */
async function read_untracked(worktree: string): Promise<DiffFile[]> {
  const { diff, tooLarge, notReadable } = await git_untracked_diff(worktree);
  const large = tooLarge.map(({ path, size, lines }) =>
    large_file_record(lines === undefined ? { path, type: "add", bytes: size } : { path, type: "add", lines }),
  );
  const unreadable = notReadable.map(unreadable_file_record);
  return [...parse_diff_result(diff).files, ...large, ...unreadable].sort((a, b) => compare_paths(diff_file_path(a), diff_file_path(b)));
}

/** git's order of paths: by their bytes. */
function compare_paths(a: string, b: string): number {
  const [x, y] = [new TextEncoder().encode(a), new TextEncoder().encode(b)];
  for (let i = 0; i < Math.min(x.length, y.length); i++) if (x[i] !== y[i]) return x[i] - y[i];
  return x.length - y.length;
}

async function read_landed_diff(card: Task, repo: Repo, scope: DiffScope): Promise<DiffResult> {
  const landed = landed_record(card, repo.name);
  if (!landed) return EMPTY_DIFF;
  const base =
    scope === "trunk" ? await git_text(repo.path, ["merge-base", "--end-of-options", repo.defaultBranch, landed.after]) : landed.before;
  return diff_result(await limited_diff(repo.path, ["diff"], [base, landed.after]));
}

/** A started card whose worktree is gone: only what its branch committed, read in the repo's checkout from its tip. */
export async function read_branch_diff(card: Task, repo: Repo, scope: DiffScope): Promise<CardDiff> {
  const branch = card.branch;
  const tip = branch ? await git_raw(repo.path, ["rev-parse", "--verify", "--quiet", "--end-of-options", `refs/heads/${branch}^{commit}`]) : undefined;
  if (tip?.code !== 0) return EMPTY_DIFF;
  const commit = tip.stdout.trim();
  if (scope === "commit") return { ...diff_result(await last_commit_diff(repo.path, commit)), commit };
  const base = base_reference(card, repo, scope);
  if (base === undefined) return { ...EMPTY_DIFF, commit };
  const merge_base = await git_raw(repo.path, ["merge-base", "--end-of-options", base, commit]);
  if (merge_base.code !== 0) return { ...EMPTY_DIFF, commit };
  return { ...diff_result(await limited_diff(repo.path, ["diff"], [merge_base.stdout.trim(), commit])), commit };
}
