/**
 * Whether git would take a name as a branch. Branch names reach git commands from the form,
 * from agents' "create" and "fields" lines and from ticket patterns, so a name git would read
 * as an option, or could not store as a ref, is refused where it enters the board.
 */

// Control characters, DEL, and the characters git keeps out of ref names.
const FORBIDDEN_CHARACTER = /[\x00-\x20\x7f~^:?*[\\]/;
// White space and the code points that draw nothing: zero-width characters, direction marks,
// variation selectors and the like.
const BLANK_OR_UNSEEN = /[\p{White_Space}\p{Default_Ignorable_Code_Point}]/u;

function component_ok(component: string): boolean {
  return component !== "" && !component.startsWith(".") && !component.endsWith(".lock");
}

/** The rules of git's own check of a branch name, and no more. */
export function git_takes_branch(name: string): boolean {
  if (name === "" || name === "@" || name === "HEAD") return false;
  if (name.startsWith("-")) return false;
  if (FORBIDDEN_CHARACTER.test(name)) return false;
  if (name.includes("..") || name.includes("@{")) return false;
  if (name.endsWith(".")) return false;
  // Empty components cover a leading or trailing "/" and "//".
  return name.split("/").every(component_ok);
}

/**
 * A name git would take that, shown, could pass for another branch ("main" with a no-break
 * space after it reads as "main"): a person approving work for one would see it land in the other.
 */
export function holds_blank_or_unseen(name: string): boolean {
  return BLANK_OR_UNSEEN.test(name);
}

export function is_safe_branch_name(name: string): boolean {
  return git_takes_branch(name) && !holds_blank_or_unseen(name);
}

/** Why a name `is_safe_branch_name` refuses is no branch name. */
export function branch_name_problem(name: string): string {
  if (git_takes_branch(name)) return `${name} holds white space or a character that shows nothing, so it could pass for another branch.`;
  return `${name} is not a branch name git accepts.`;
}

/** A branch name from outside that git would refuse or read as something else. */
export class BranchNameRefused extends Error {}

/** Refuses such a name before any git command sees it. */
export function checked_branch(name: string): string {
  if (!is_safe_branch_name(name)) throw new BranchNameRefused(branch_name_problem(name));
  return name;
}
