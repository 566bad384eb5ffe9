import { useState } from "react";
import { AnchorHeader, AuthorLine } from "./CommentView";
import { in_review } from "./pane-texts";

export interface FormAnchor {
  file: string;
  context: string;
  changeKey: string;
  line: number;
}

/** The new comment's form, on a line (`anchor`) or on all the changes. */
export function CommentForm({ anchor, initials, count, started, on_add, on_send_now, on_discard }: {
  anchor?: FormAnchor;
  initials: string;
  count: number;
  started: boolean;
  on_add(body: string): void;
  on_send_now(body: string): void;
  on_discard(): void;
}) {
  const [text, set_text] = useState("");
  const body = text.trim();
  return (
    <div className="comment-form">
      {anchor ? <AnchorHeader label="Anchored context" context={anchor.context} /> : <AnchorHeader label="All the changes" />}
      <AuthorLine initials={initials} state="draft" />
      <textarea
        rows={3}
        autoFocus
        value={text}
        placeholder={anchor ? "What should the agent change here?" : "What should the agent do about all the changes?"}
        onChange={(event) => set_text(event.target.value)}
      />
      <div className="comment-form-foot">
        <span className="comment-count">{in_review(count)}</span>
        <button type="button" onClick={on_discard}>
          Discard
        </button>
        {started && (
          <button type="button" title="Send this comment to the agent now" disabled={body === ""} onClick={() => on_send_now(body)}>
            Send now
          </button>
        )}
        <button type="button" className="primary" disabled={body === ""} onClick={() => on_add(body)}>
          Add comment
        </button>
      </div>
    </div>
  );
}
