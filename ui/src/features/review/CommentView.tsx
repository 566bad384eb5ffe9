import { useEffect, useState, type ClipboardEvent } from "react";
import { open_url } from "../../bridge/opener";
import type { ReviewComment } from "../../store/board-types";
import { Markdown } from "../../ui/Markdown";
import { AttachmentStrip, usePastedImages } from "../composer";
import { author_state, reply_count } from "./pane-texts";

export interface CommentActions {
  toggle_resolved(comment: ReviewComment): void;
  remove(comment: ReviewComment): void;
  /** Absent where no reply box is offered (a landed card). */
  reply?: (comment: ReviewComment, text: string) => Promise<void>;
  /** The card's folder for images pasted into a reply. */
  scratch: () => Promise<string>;
}

const open_link = (href: string) => void open_url(href).catch(() => undefined);

export function AuthorLine({ from, initials, state, busy }: { from?: "agent"; initials: string; state: string; busy?: boolean }) {
  const agent = from === "agent";
  return (
    <div className={`comment-author${busy ? " busy" : ""}`}>
      <span className="avatar">{agent ? "•" : initials || "•"}</span>
      <span className="author-name">{agent ? "Agent" : "You"}</span>
      <span className="author-state">{state}</span>
    </div>
  );
}

export function AnchorHeader({ label, context }: { label: string; context?: string }) {
  return (
    <div className="anchor-header">
      <span className="anchor-label">{label}</span>
      {context !== undefined && <code className="anchor-context">{context}</code>}
    </div>
  );
}

export function CommentView({ comment, label, initials, agent_working, started, actions }: {
  comment: ReviewComment;
  label: string;
  initials: string;
  agent_working: boolean;
  started: boolean;
  actions: CommentActions;
}) {
  const [expanded, set_expanded] = useState(!comment.resolved);
  useEffect(() => set_expanded(!comment.resolved), [comment.resolved]);
  const state_class = comment.resolved ? "resolved" : comment.status;
  const resolve = (
    <button type="button" className="comment-resolve" title={comment.resolved ? "Reopen this comment" : "Resolve this comment"} onClick={() => actions.toggle_resolved(comment)}>
      {comment.resolved ? "↺" : "✓"}
    </button>
  );
  const remove = (
    <button type="button" className="comment-remove" title="Remove this comment" onClick={() => actions.remove(comment)}>
      ×
    </button>
  );
  if (!expanded) {
    return (
      <div id={`comment-${comment.id}`} className={`review-comment settled ${state_class}`}>
        {resolve}
        <button type="button" className="comment-first-line" title="Show this comment" onClick={() => set_expanded(true)}>
          {comment.body.split("\n")[0]}
          {comment.replies.length > 0 && <span className="comment-replies"> {reply_count(comment.replies.length)}</span>}
        </button>
        {remove}
      </div>
    );
  }
  const busy = comment.status === "sent" && !comment.resolved && agent_working;
  return (
    <div id={`comment-${comment.id}`} className={`review-comment ${comment.status}${comment.resolved ? " resolved" : ""}`}>
      <div className="comment-head" title="Collapse this comment" onClick={() => set_expanded(false)}>
        <AnchorHeader label={label} context={comment.file === undefined ? undefined : comment.context} />
        <span className="comment-buttons" onClick={(event) => event.stopPropagation()}>
          {resolve}
          {remove}
        </span>
      </div>
      <AuthorLine from={comment.from} initials={initials} state={author_state(comment, agent_working)} busy={busy} />
      <Markdown className="comment-body" text={comment.body} open_link={open_link} />
      <ReplyThread comment={comment} initials={initials} started={started} reply={actions.reply} scratch={actions.scratch} />
    </div>
  );
}

export function ReplyThread({ comment, initials, started, reply, scratch }: {
  comment: ReviewComment;
  initials: string;
  started: boolean;
  reply?: CommentActions["reply"];
  scratch: CommentActions["scratch"];
}) {
  const [text, set_text] = useState("");
  const images = usePastedImages(scratch, comment.id);
  const offered = comment.status !== "open" && !comment.resolved && started && reply !== undefined;
  const message = images.message(text.trim());
  const send = () => {
    if (message === "" || !reply) return;
    set_text("");
    images.sent();
    void reply(comment, message);
  };
  return (
    <div className="reply-thread">
      {comment.replies.map((entry, i) => (
        <div key={i} className={`comment-reply from-${entry.from}`}>
          <span className="reply-label">{entry.from === "you" ? "You" : "Agent"}</span>
          <Markdown className="reply-body" text={entry.body} open_link={open_link} />
        </div>
      ))}
      {offered && (
        <div className="reply-box">
          <AttachmentStrip images={images} />
          <span className="avatar">{initials || "•"}</span>
          <textarea
            rows={1}
            placeholder="Reply to the agent…"
            value={text}
            onChange={(event) => set_text(event.target.value)}
            onPaste={(event: ClipboardEvent<HTMLTextAreaElement>) => void images.paste(event)}
            onKeyDown={(event) => {
              if (event.key === "Enter" && !event.shiftKey) {
                event.preventDefault();
                send();
              }
            }}
          />
          <button type="button" disabled={message === ""} onClick={send}>
            Reply
          </button>
        </div>
      )}
    </div>
  );
}
