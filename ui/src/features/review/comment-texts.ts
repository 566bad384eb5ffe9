/** What review comments say to the agent: a comment's block, a round's file, and the messages that point to them. */

import type { ReviewComment } from "../../store/board-types";

export function comment_block(comment: ReviewComment): string {
  const lines = [comment.file === undefined ? `### ${comment.id} — all the changes` : `### ${comment.id} — ${comment.repo}/${comment.file}${comment.line ? `:${comment.line}` : ""}`, ""];
  if (comment.file !== undefined) lines.push("```", comment.context ?? "", "```", "");
  lines.push(comment.body, "", `Reply with the reply tool, comment ${comment.id}.`);
  return lines.join("\n");
}

export function send_now_text(comment: ReviewComment): string {
  return [
    "A review comment on this task:",
    "",
    comment_block(comment),
    "",
    "A reply moves nothing. This is one comment rather than a round of review,",
    "so there is no complete call to make.",
  ].join("\n") + "\n";
}

const ROUND_HEAD = (n: number) =>
  [
    `# Review ${n}`,
    "",
    "Reply to every comment you act on, and to any you decide not to act on.",
    "Replies show up under the comment; they do not close it.",
    "",
    "When every comment has an answer, call the complete tool.",
    "A reply moves nothing. The round is finished once every comment is answered,",
    "whether or not answering them changed any code.",
  ].join("\n");

/** The round's file: the head, the comments on all the changes, then the others grouped by file. */
export function round_text(comments: ReviewComment[], n: number): string {
  const parts = [ROUND_HEAD(n)];
  for (const comment of comments) if (comment.file === undefined) parts.push(comment_block(comment));
  const on_files = comments.filter((comment) => comment.file !== undefined);
  if (on_files.length > 0) {
    parts.push("Line numbers drift as you edit.\nThe quoted line above each comment identifies it.");
    const files = [...new Set(on_files.map((comment) => comment.file))];
    for (const file of files) for (const comment of on_files) if (comment.file === file) parts.push(comment_block(comment));
  }
  return parts.join("\n\n") + "\n";
}

export function round_message(path: string): string {
  return `Review comments are in ${path}. Address each one, and reply to every comment with the reply tool — including any you decide not to act on. Then call complete: a reply moves nothing, and the round is finished once every comment has an answer.`;
}

export function follow_up_text(comment: ReviewComment, text: string): string {
  return `Follow-up on review comment ${comment.id}:\n\n${text}`;
}
