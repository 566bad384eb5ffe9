/** The toast after a push: what went through, what needed origin merged in, what is still refused. */
export function push_summary(repo_count: number, tried: readonly string[], left: Readonly<Record<string, string>>, merged: readonly string[]): string {
  const pushed = tried.filter((repo) => !Object.hasOwn(left, repo) && !merged.includes(repo));
  const sentence = (lead: string, repos: readonly string[]) => (repo_count > 1 ? `${lead} ${repos.join(", ")}.` : `${lead}.`);
  const parts: string[] = [];
  if (pushed.length > 0) parts.push(sentence("Pushed", pushed));
  if (merged.length > 0) parts.push(sentence("Merged the remote in and pushed", merged));
  const refused = Object.keys(left);
  if (refused.length > 0) parts.push(`${sentence("Still refused", refused)} git's message is on the card.`);
  return parts.join(" ");
}
