import type { ReviewComment, Task } from "../../store/board-types";
import { merge_target } from "../board";
import { landed_record } from "./diff-sources";
import { bar_counts, bar_hint, offers_unresolved, ready_label } from "./pane-texts";

export function LandedBar({ card, repo }: { card: Task; repo: string }) {
  const record = landed_record(card, repo);
  const hint = `${record ? `${record.before.slice(0, 7)} → ${record.after.slice(0, 7)} · ` : ""}the worktree is gone, so this is a record rather than a review`;
  return (
    <div className="submit-bar">
      <div className="bar-left">
        <strong>Landed on {merge_target(card, repo)}</strong>
        <span className="bar-hint">{hint}</span>
      </div>
    </div>
  );
}

export function SubmitBar({ card, comments, ready, position, sending, form_open, on_jump_unresolved, on_step, on_comment_all, on_submit }: {
  card: Task;
  comments: ReviewComment[];
  ready: number;
  position: number;
  sending: boolean;
  form_open: boolean;
  on_jump_unresolved(): void;
  on_step(step: 1 | -1): void;
  on_comment_all(): void;
  on_submit(): void;
}) {
  const counts = bar_counts(comments, ready);
  return (
    <div className="submit-bar">
      <div className="bar-left">
        {offers_unresolved(card.column, counts) ? (
          <button type="button" className="link" title="Go to the first unresolved comment" onClick={on_jump_unresolved}>
            {counts.unresolved} unresolved
          </button>
        ) : (
          <strong>{ready_label(ready)}</strong>
        )}
        <span className="bar-hint">{bar_hint(card.column, counts)}</span>
      </div>
      {comments.length > 0 && (
        <div className="comment-nav">
          <button type="button" title="Previous comment" onClick={() => on_step(-1)}>
            ‹
          </button>
          <span>
            {position} of {comments.length}
          </span>
          <button type="button" title="Next comment" onClick={() => on_step(1)}>
            ›
          </button>
        </div>
      )}
      <button type="button" disabled={form_open} onClick={on_comment_all}>
        Comment on the changes
      </button>
      <button type="button" className="primary" disabled={ready === 0 || sending} onClick={on_submit}>
        {sending ? "Sending…" : "Submit Review"}
      </button>
    </div>
  );
}
