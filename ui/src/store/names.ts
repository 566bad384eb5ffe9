/** Naming rules of slugs, card branches, ticket branches and column ids. */

const SLUG_LIMIT = 32;
const CARD_BRANCH_PREFIX = "varnok/";

/** Lower case, each run outside a-z and 0-9 made one "-", one "-" taken off each end. */
function dashed(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}

export function slug(text: string): string {
  const whole = dashed(text);
  if (whole.length <= SLUG_LIMIT) return whole;
  let cut = whole.slice(0, SLUG_LIMIT);
  const last_dash = cut.lastIndexOf("-");
  if (last_dash > 12) cut = cut.slice(0, last_dash);
  return cut.replace(/-$/, "");
}

/** Whether the branch is one a card made for itself ("varnok/..."). */
export function is_card_branch(branch: string): boolean {
  return branch.startsWith(CARD_BRANCH_PREFIX);
}

export function card_branch(card_id: string, title: string): string {
  return `${CARD_BRANCH_PREFIX}${card_id}-${slug(title) || "task"}`;
}

/** What follows "varnok/<card id>-" in a card's own branch; else the branch without "varnok/". */
export function branch_suffix(branch: string, card_id: string): string {
  const own_prefix = `${CARD_BRANCH_PREFIX}${card_id}-`;
  if (branch.startsWith(own_prefix)) return branch.slice(own_prefix.length);
  return branch.startsWith(CARD_BRANCH_PREFIX) ? branch.slice(CARD_BRANCH_PREFIX.length) : branch;
}

/** Turns a branch name a person typed for a card that never ran into a card branch. */
export function card_branch_from(card_id: string, branch: string): string {
  return `${CARD_BRANCH_PREFIX}${card_id}-${slug(branch_suffix(branch, card_id)) || "task"}`;
}

export function ticket_branch(pattern: string, ticket: string): string | undefined {
  const p = pattern.trim();
  const t = ticket.trim();
  if (!p || !t) return undefined;
  return p.replaceAll("{key}", t);
}

export function column_id(name: string, taken: readonly string[]): string {
  const base = dashed(name) || "column";
  if (!taken.includes(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base}-${n}`;
    if (!taken.includes(candidate)) return candidate;
  }
}
