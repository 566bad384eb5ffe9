/**
 * The base drift of many card branches in one repo, worked out from a few git runs for them
 * all rather than two per card: their merge bases in one run, then one walk of the history
 * above them that lists each commit's parents and the paths it changed. How far a base moved
 * is counted on that walk. Whether its moves conflict is settled there only when the two
 * sides plainly cannot meet (no path changed on both, none inside a folder the other side
 * changed into a file, and no path added inside a folder the other side deleted from, which
 * git may take as moved); every other pair is left for merge-tree to judge.
 */

import { git_raw } from "../../../store/git";

/** A card branch and its base in one repo, as the commits they point to. */
export interface TipPair {
  branch: string;
  base: string;
}

/** What the walk told of a pair: `conflicts` is undefined when merge-tree has to judge. */
export interface WalkedDrift {
  behind: number;
  conflicts: boolean | undefined;
}

interface Change {
  status: string;
  path: string;
}

interface Commit {
  parents: string[];
  changes: Change[];
}

const OBJECT_ID = /^[0-9a-f]{40}([0-9a-f]{24})?$/;

export function pair_key(pair: TipPair): string {
  return `${pair.branch} ${pair.base}`;
}

/**
 * Pair key → drift for the pairs the runs could answer; a pair left out (its merge bases
 * unknown, unrelated histories, a failed run) is to be asked alone.
 */
export async function drifts_together(dir: string, pairs: readonly TipPair[]): Promise<Map<string, WalkedDrift>> {
  const answers = new Map<string, WalkedDrift>();
  const asked = pairs.filter((pair) => OBJECT_ID.test(pair.branch) && OBJECT_ID.test(pair.base));
  const bases_of = await merge_bases(dir, asked);
  if (!bases_of) return answers;
  const walked: TipPair[] = [];
  for (const pair of asked) {
    const bases = bases_of.get(pair_key(pair));
    if (!bases || bases.length === 0) continue;
    // A base the branch already contains has nothing the branch lacks.
    if (bases.length === 1 && bases[0] === pair.base) answers.set(pair_key(pair), { behind: 0, conflicts: false });
    else walked.push(pair);
  }
  if (walked.length === 0) return answers;
  const floor = await common_floor(dir, [...new Set(walked.flatMap((pair) => bases_of.get(pair_key(pair)) ?? []))]);
  if (!floor) return answers;
  const commits = await walk(dir, walked, floor);
  if (!commits) return answers;
  for (const pair of walked) {
    const drift = drift_on_walk(commits, pair, bases_of.get(pair_key(pair)) ?? []);
    if (drift) answers.set(pair_key(pair), drift);
  }
  return answers;
}

/** Pair key → its merge bases, from one rev-parse of every "base...branch"; undefined when git could not answer. */
async function merge_bases(dir: string, pairs: readonly TipPair[]): Promise<Map<string, string[]> | undefined> {
  if (pairs.length === 0) return new Map();
  const out = await git_raw(dir, ["rev-parse", "--end-of-options", ...pairs.map((pair) => `${pair.base}...${pair.branch}`)]);
  if (out.code !== 0) return undefined;
  // Each range prints its two ends (the later one first), then every merge base with a "^"
  // before it. Older git passes "--end-of-options" through to its output.
  const lines = out.stdout
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "" && line !== "--end-of-options");
  const bases = new Map<string, string[]>();
  let at = 0;
  for (const pair of pairs) {
    const ends = [lines[at], lines[at + 1]];
    if (!ends.includes(pair.base) || !ends.includes(pair.branch)) return undefined;
    at += 2;
    const found: string[] = [];
    while (at < lines.length && lines[at].startsWith("^")) found.push(lines[at++].slice(1));
    bases.set(pair_key(pair), found);
  }
  return at === lines.length ? bases : undefined;
}

/** Commits below every merge base given, where the walk may stop; undefined when they have none in common. */
async function common_floor(dir: string, bases: readonly string[]): Promise<string[] | undefined> {
  if (bases.length === 1) return [...bases];
  const out = await git_raw(dir, ["merge-base", "--octopus", "--end-of-options", ...bases]);
  const floor = out.stdout.split("\n").map((line) => line.trim()).filter((line) => OBJECT_ID.test(line));
  return out.code === 0 && floor.length > 0 ? floor : undefined;
}

/** Every commit above the floor that the bases or branches reach: its parents and, against its first parent, the paths it changed. */
async function walk(dir: string, pairs: readonly TipPair[], floor: readonly string[]): Promise<Map<string, Commit> | undefined> {
  const tips = [...new Set(pairs.flatMap((pair) => [pair.base, pair.branch]))];
  const out = await git_raw(dir, [
    "show",
    "--no-color",
    "--no-show-signature",
    "--format=%H %P",
    "--diff-merges=first-parent",
    "--name-status",
    "--no-renames",
    "--no-relative",
    "--ignore-submodules=none",
    "-z",
    "--end-of-options",
    ...tips,
    ...floor.map((commit) => `^${commit}`),
  ]);
  return out.code === 0 ? parse_walk(out.stdout) : undefined;
}

/**
 * With -z, a commit's line ends in a NUL; its changes follow, the first status after a line
 * break, each status and each path ending in a NUL. A status is one capital letter and a
 * commit line is longer, so the two never mix up.
 */
export function parse_walk(text: string): Map<string, Commit> | undefined {
  const fields = text.split("\0");
  const commits = new Map<string, Commit>();
  let current: Commit | undefined;
  for (let at = 0; at < fields.length; at++) {
    const field = fields[at].replace(/^\n/, "");
    if (field === "") continue;
    if (current && /^[A-Z]$/.test(field)) {
      const path = fields[++at];
      if (path === undefined || path === "") return undefined;
      current.changes.push({ status: field, path });
      continue;
    }
    const [commit, ...parents] = field.split(" ").filter((word) => word !== "");
    if (!OBJECT_ID.test(commit) || !parents.every((parent) => OBJECT_ID.test(parent))) return undefined;
    current = { parents, changes: [] };
    commits.set(commit, current);
  }
  return commits;
}

/** The drift of one pair over the walked commits; undefined when the walk does not hold what it needs. */
function drift_on_walk(commits: ReadonlyMap<string, Commit>, pair: TipPair, bases: readonly string[]): WalkedDrift | undefined {
  if (!commits.has(pair.base)) return undefined;
  const shared = reached(commits, bases);
  let behind = 0;
  for (const commit of reached(commits, [pair.base])) if (!shared.has(commit)) behind++;
  if (behind === 0) return { behind, conflicts: false };
  return { behind, conflicts: plainly_apart(commits, pair, bases) ? false : undefined };
}

/** The walked commits that the starts reach, the starts included. */
function reached(commits: ReadonlyMap<string, Commit>, starts: readonly string[]): Set<string> {
  const seen = new Set<string>();
  const waiting = starts.filter((start) => commits.has(start));
  while (waiting.length > 0) {
    const commit = waiting.pop()!;
    if (seen.has(commit)) continue;
    seen.add(commit);
    for (const parent of commits.get(commit)?.parents ?? []) if (commits.has(parent) && !seen.has(parent)) waiting.push(parent);
  }
  return seen;
}

/**
 * Whether the base's changes and the branch's since their one merge base cannot meet. Each
 * side's changes are gathered along its first parents down to the merge base, which holds
 * every path that side's whole change touches; a side whose first parents miss the merge
 * base is left to merge-tree.
 */
function plainly_apart(commits: ReadonlyMap<string, Commit>, pair: TipPair, bases: readonly string[]): boolean {
  if (bases.length !== 1) return false;
  const base_side = changes_down_to(commits, pair.base, bases[0]);
  const branch_side = changes_down_to(commits, pair.branch, bases[0]);
  if (!base_side || !branch_side) return false;
  return !sides_meet(base_side, branch_side);
}

/** The changes of the commits on the first-parent line from `tip` down to `stop`; undefined when the line leaves the walk first. */
function changes_down_to(commits: ReadonlyMap<string, Commit>, tip: string, stop: string): Change[] | undefined {
  const changes: Change[] = [];
  let commit = tip;
  while (commit !== stop) {
    const walked = commits.get(commit);
    if (!walked || walked.parents.length === 0) return undefined;
    changes.push(...walked.changes);
    commit = walked.parents[0];
  }
  return changes;
}

/** Whether two sides' changes could make a merge conflict, judged on their paths alone. */
export function sides_meet(one: readonly Change[], other: readonly Change[]): boolean {
  const [one_paths, other_paths] = [paths_of(one), paths_of(other)];
  return touches(one_paths, other_paths) || touches(other_paths, one_paths) || adds_where_emptied(one, other) || adds_where_emptied(other, one);
}

function paths_of(changes: readonly Change[]): Set<string> {
  return new Set(changes.map((change) => change.path));
}

/** Whether a path of `one` is also in `other`, or is a folder that holds a path of `other`. */
function touches(one: ReadonlySet<string>, other: ReadonlySet<string>): boolean {
  for (const path of one) {
    if (other.has(path)) return true;
    if (folders_of(path).some((folder) => other.has(folder))) return true;
  }
  return false;
}

/**
 * Whether `other` adds a path under a folder that `one` deleted something from: git takes a
 * folder that one side emptied as moved, and moves the other side's new paths with it. The
 * top folder never moves.
 */
function adds_where_emptied(one: readonly Change[], other: readonly Change[]): boolean {
  const emptied = new Set(one.filter((change) => change.status === "D").flatMap((change) => folders_of(change.path)));
  return other.some((change) => change.status === "A" && folders_of(change.path).some((folder) => emptied.has(folder)));
}

/** The folders that hold a path, outermost first: "a", "a/b" for "a/b/c". */
function folders_of(path: string): string[] {
  const parts = path.split("/");
  return parts.slice(0, -1).map((_part, depth) => parts.slice(0, depth + 1).join("/"));
}
