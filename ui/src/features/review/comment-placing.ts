/**
 * Where comments hang: on a diff line by change key or by the text of their line, on a file
 * line nearest where they were made, and the order the pane walks through them.
 */

import type { ReviewComment } from "../../store/board-types";
import { change_key, change_line, diff_file_path, type DiffChange, type DiffResult } from "./diff-records";

/** The first of the candidates nearest to the line; the earliest on equal distance. */
function nearest<T>(candidates: T[], line: number, line_of: (candidate: T) => number): T {
  let best = candidates[0];
  for (const candidate of candidates) {
    if (Math.abs(line_of(candidate) - line) < Math.abs(line_of(best) - line)) best = candidate;
  }
  return best;
}

/** The change a comment's context (and, when given, line) names. */
export function match_change(changes: DiffChange[], context: string, line?: number): DiffChange | undefined {
  const equal = changes.filter((change) => change.content === context);
  if (equal.length > 1 && line) return nearest(equal, line, change_line);
  if (equal.length > 0) return equal[0];
  const less_first = changes.find((change) => change.content.slice(1) === context);
  if (less_first) return less_first;
  return line ? changes.find((change) => change_line(change) === line) : undefined;
}

/**
 * The change a comment hangs on: its change key while that change still holds the comment's line,
 * else the change with its text nearest its line. An added line's key is its number in the new
 * file, which moves when the agent adds lines above it: the text follows it there.
 */
export function place_in_diff(comment: ReviewComment, changes: DiffChange[]): string | undefined {
  const context = comment.context ?? "";
  const keyed = comment.changeKey ? changes.find((change) => change_key(change) === comment.changeKey) : undefined;
  if (keyed && (context === "" || keyed.content === context || keyed.content.slice(1) === context)) return comment.changeKey;
  const matched = match_change(changes, context, comment.line);
  return matched && change_key(matched);
}

/** The 1-based line the comment hangs on in a file's lines. */
export function place_in_file(comment: ReviewComment, lines: string[]): number | undefined {
  const context = comment.context ?? "";
  const near = comment.line ?? 1;
  for (const same of [(text: string) => text === context, (text: string) => text.slice(1) === context]) {
    const numbers = lines.flatMap((text, i) => (same(text) ? [i + 1] : []));
    if (numbers.length > 0) return nearest(numbers, near, (n) => n);
  }
  return undefined;
}

/**
 * The navigation order: comments on all the changes first, then by repo in the card's order,
 * by file in the diff's order, by path, by line; ties keep the draft's order.
 */
export function comment_order(comments: ReviewComment[], repos: string[], diffs: Record<string, DiffResult | undefined>): ReviewComment[] {
  const rank = (comment: ReviewComment): [number, number, number, string, number] => {
    if (comment.file === undefined) return [0, 0, 0, "", 0];
    const repo = repos.indexOf(comment.repo ?? "");
    const files = diffs[comment.repo ?? ""]?.files.map(diff_file_path) ?? [];
    const file = files.indexOf(comment.file);
    return [1, repo < 0 ? repos.length : repo, file < 0 ? files.length : file, comment.file, comment.line ?? 0];
  };
  const ranked = comments.map((comment, i) => ({ comment, i, rank: rank(comment) }));
  ranked.sort((a, b) => {
    for (let k = 0; k < 5; k += 1) {
      const x = a.rank[k];
      const y = b.rank[k];
      if (x === y) continue;
      return typeof x === "string" ? x.localeCompare(y as string) : (x as number) - (y as number);
    }
    return a.i - b.i;
  });
  return ranked.map((entry) => entry.comment);
}

/** What a round would send: open comments that are not resolved. */
export function ready_comments(comments: readonly ReviewComment[] | undefined): ReviewComment[] {
  return (comments ?? []).filter((comment) => comment.status === "open" && !comment.resolved);
}
