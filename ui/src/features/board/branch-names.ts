/**
 * Whether git would take a name as a branch. Branch names reach git commands from the form,
 * from agents' "create" and "fields" lines and from ticket patterns, so a name git would read
 * as an option, or could not store as a ref, is refused where it enters the board.
 */

// Control characters, DEL, and the characters git keeps out of ref names.
const FORBIDDEN_CHARACTER = /[\x00-\x20\x7f~^:?*[\\]/;

function component_ok(component: string): boolean {
  return component !== "" && !component.startsWith(".") && !component.endsWith(".lock");
}

export function is_safe_branch_name(name: string): boolean {
  if (name === "" || name === "@" || name === "HEAD") return false;
  if (name.startsWith("-")) return false;
  if (FORBIDDEN_CHARACTER.test(name)) return false;
  if (name.includes("..") || name.includes("@{")) return false;
  if (name.endsWith(".")) return false;
  // Empty components cover a leading or trailing "/" and "//".
  return name.split("/").every(component_ok);
}

/** A branch name from outside that git would refuse or read as something else. */
export class BranchNameRefused extends Error {}

/** Refuses such a name before any git command sees it. */
export function checked_branch(name: string): string {
  if (!is_safe_branch_name(name)) throw new BranchNameRefused(`${name} is not a branch name git accepts.`);
  return name;
}
