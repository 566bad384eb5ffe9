/** New comment records and the draft changes of resolving and removing. */

import type { ReviewComment } from "../../store/board-types";
import { new_id } from "../../store/ids";
import type { FormAnchor } from "./CommentForm";

/** The person's new comment, anchored to a line of `repo` or on all the changes. */
export function new_comment(body: string, at?: { repo: string; anchor: FormAnchor }): ReviewComment {
  const comment: ReviewComment = { id: new_id(), status: "open", replies: [], body };
  if (!at) return comment;
  const { repo, anchor } = at;
  return {
    id: comment.id,
    status: "open",
    replies: [],
    repo,
    file: anchor.file,
    changeKey: anchor.changeKey,
    ...(anchor.line ? { line: anchor.line } : {}),
    context: anchor.context,
    body,
  };
}

export function toggled_resolved(draft: ReviewComment[], id: string): ReviewComment[] {
  return draft.map((comment) => (comment.id === id ? { ...comment, resolved: !comment.resolved } : comment));
}

export function without_comment(draft: ReviewComment[], id: string): ReviewComment[] {
  return draft.filter((comment) => comment.id !== id);
}
