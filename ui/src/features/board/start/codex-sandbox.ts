/**
 * What a Codex card's commands may write besides its worktrees, and what stays read-only within
 * that or within what Codex lets every command write (the temporary folders). Anything writable in a
 * repository's git folder is also reached by git and by Varnok outside the sandbox: its hooks, its
 * configuration and info/ run or steer every later git command. So the git folder is read-only
 * wherever it lies, and a card gets exactly what committing on its own branch in its linked
 * worktrees takes: the objects, the worktree's own git folder (without the files that say where the
 * repository is) and the folder of its branch's ref and reflog (with the other branches there kept
 * as they are).
 */

import { git_text, git_text_tolerant } from "../../../store/git";
import { card_scratch_dir } from "../../../store/paths";
import type { StateRoot } from "../../../store/root";

export interface CodexSandbox {
  writable: string[];
  readonly: string[];
}

/** Files of a linked worktree's git folder that lead git elsewhere: the repository, the worktree, more configuration. */
const POINTERS = ["commondir", "gitdir", "config.worktree"];

const parent = (ref: string) => ref.slice(0, ref.lastIndexOf("/"));

async function git_dirs(worktree: string): Promise<{ own: string; common: string }> {
  const [own, common] = (await git_text(worktree, ["rev-parse", "--path-format=absolute", "--git-dir", "--git-common-dir"])).split("\n");
  return { own, common };
}

/** The branch the worktree has checked out ("refs/heads/..."), or null when detached. */
async function checked_out_ref(worktree: string): Promise<string | null> {
  return git_text_tolerant(worktree, ["symbolic-ref", "-q", "HEAD"], (stderr) => stderr.trim() === "");
}

/** The other refs of the branch's folder, loose or packed. */
async function neighbour_refs(worktree: string, ref: string): Promise<string[]> {
  const listed = await git_text(worktree, ["for-each-ref", "--format=%(refname)", `${parent(ref)}/`]);
  return listed.split("\n").filter((name) => name !== "" && name !== ref);
}

async function worktree_grants(worktree: string, sandbox: CodexSandbox): Promise<void> {
  const { own, common } = await git_dirs(worktree);
  sandbox.readonly.push(common);
  sandbox.writable.push(`${common}/objects`);
  // The main worktree's git folder is the repository itself: nothing of it is granted.
  if (own !== common) {
    sandbox.writable.push(own);
    sandbox.readonly.push(...POINTERS.map((name) => `${own}/${name}`));
  }
  const ref = await checked_out_ref(worktree);
  if (!ref) return;
  sandbox.writable.push(`${common}/${parent(ref)}`, `${common}/logs/${parent(ref)}`);
  for (const other of await neighbour_refs(worktree, ref)) sandbox.readonly.push(`${common}/${other}`, `${common}/logs/${other}`);
}

export async function codex_sandbox(root: StateRoot, project: string, card: string, worktrees: string[]): Promise<CodexSandbox> {
  const sandbox: CodexSandbox = { writable: [], readonly: [] };
  for (const worktree of worktrees) await worktree_grants(worktree, sandbox);
  sandbox.writable.push(await card_scratch_dir(root, { project, card }));
  return sandbox;
}
