/** The commits that branch names stand for in a repo, read in one git run. */

import { git_raw } from "../../../store/git";
import { for_each_at_most } from "../../../ui/bounded-pool";
import { is_safe_branch_name } from "../branch-names";

const OBJECT_ID = /^[0-9a-f]{40}([0-9a-f]{24})?$/;

/**
 * Name → commit for the names git resolves, the way it resolves them in a revision range.
 * Names git would refuse, or that name nothing, are left out. One run answers them all; only
 * when some name does not resolve is each name asked alone, at most `limit` at a time.
 */
export async function branch_tips(dir: string, names: Iterable<string>, limit: number): Promise<Map<string, string>> {
  const asked = [...new Set(names)].filter(is_safe_branch_name);
  if (asked.length === 0) return new Map();
  const together = await resolve_together(dir, asked);
  if (together) return together;
  const tips = new Map<string, string>();
  await for_each_at_most(asked, limit, async (name) => {
    const out = await git_raw(dir, ["rev-parse", "--verify", "--quiet", "--end-of-options", name]);
    const tip = out.stdout.trim();
    if (out.code === 0 && OBJECT_ID.test(tip)) tips.set(name, tip);
  });
  return tips;
}

/** Every name resolved by one run, or undefined when some name does not resolve. */
async function resolve_together(dir: string, names: readonly string[]): Promise<Map<string, string> | undefined> {
  const out = await git_raw(dir, ["rev-parse", "--end-of-options", ...names]);
  if (out.code !== 0) return undefined;
  // Older git passes "--end-of-options" through to its output, as it does any option it does not take itself.
  const tips = out.stdout
    .split("\n")
    .map((line) => line.trim())
    .filter((line) => line !== "" && line !== "--end-of-options");
  if (tips.length !== names.length || !tips.every((tip) => OBJECT_ID.test(tip))) return undefined;
  return new Map(names.map((name, index) => [name, tips[index]]));
}
