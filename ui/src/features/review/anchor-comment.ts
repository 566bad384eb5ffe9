/** Where an agent's review comment hangs in the card's diff, or in the worktree's file when its line is unchanged. */

import { beneath } from "../../bridge/fs";
import type { Task } from "../../store/board-types";
import type { Repo } from "../../store/projects";
import type { CommentAnchor } from "../board";
import { match_change } from "./comment-placing";
import { change_key, change_line, diff_file_path, split_lines } from "./diff-records";
import { read_card_diff } from "./diff-loading";
import { diff_source } from "./diff-sources";
import { read_review_file } from "./file-reading";
import { normal_path } from "./confined-path";

export async function anchor_comment(card: Task, repo: Repo, worktree: string, at: { file: string; context: string; line: number }): Promise<CommentAnchor | undefined> {
  const diff = await read_card_diff(card, repo, worktree, "fork");
  const changes = diff.files.find((file) => diff_file_path(file) === at.file)?.hunks.flatMap((hunk) => hunk.changes) ?? [];
  const matched = match_change(changes, at.context, at.line || undefined);
  if (matched) return { changeKey: change_key(matched), line: change_line(matched), context: matched.content };
  const source = diff_source(card, repo, worktree);
  if (source?.kind !== "worktree") return undefined;
  const read = await read_worktree_text(source.root, at.file);
  if (!read) return undefined;
  const lines = split_lines(read);
  const line = at.line && lines[at.line - 1] === at.context ? at.line : lines.indexOf(at.context) + 1;
  return line > 0 ? { changeKey: "", line, context: at.context } : undefined;
}

/**
 * The file's text when it exists and is drawn; none for a path outside the worktree, one through
 * a link, or a file it does not have (the comment is filed unplaced).
 */
async function read_worktree_text(root: string, path: string): Promise<string | undefined> {
  try {
    await beneath.stat(root, normal_path(path));
  } catch {
    return undefined;
  }
  const read = await read_review_file({ kind: "worktree", root }, path);
  return "text" in read ? read.text : undefined;
}
