import { useEffect, useRef, useState, type ClipboardEvent } from "react";
import { AttachmentStrip, usePastedImages } from "../composer";
import { AnchorHeader, AuthorLine } from "./CommentView";
import { in_review } from "./pane-texts";

export interface FormAnchor {
  file: string;
  context: string;
  changeKey: string;
  line: number;
}

/** The new comment's form, on a line (`anchor`) or on all the changes; pasted images go into `scratch`. */
export function CommentForm({ anchor, initials, count, started, scratch, on_add, on_send_now, on_discard }: {
  anchor?: FormAnchor;
  initials: string;
  count: number;
  started: boolean;
  /** The card's folder for pasted images. */
  scratch: () => Promise<string>;
  on_add(body: string): void;
  on_send_now(body: string): void;
  on_discard(): void;
}) {
  const [text, set_text] = useState("");
  const form = useRef<HTMLDivElement>(null);
  // The focused field alone would be scrolled into view, leaving the form's buttons under the view's edge.
  useEffect(() => {
    form.current?.scrollIntoView({ block: "nearest", inline: "nearest" });
  }, []);
  const images = usePastedImages(scratch, "comment-form");
  const body = images.message(text.trim());
  // The body names the images: the list is forgotten, their files stay.
  const file = (take: (body: string) => void) => {
    images.sent();
    take(body);
  };
  return (
    <div className="comment-form" ref={form}>
      {anchor ? <AnchorHeader label="Anchored context" context={anchor.context} /> : <AnchorHeader label="All the changes" />}
      <AuthorLine initials={initials} state="draft" />
      <AttachmentStrip images={images} />
      <textarea
        rows={3}
        autoFocus
        value={text}
        placeholder={anchor ? "What should the agent change here?" : "What should the agent do about all the changes?"}
        onChange={(event) => set_text(event.target.value)}
        onPaste={(event: ClipboardEvent<HTMLTextAreaElement>) => void images.paste(event)}
      />
      <div className="comment-form-foot">
        <span className="comment-count">{in_review(count)}</span>
        <button type="button" onClick={() => void images.discard().then(on_discard)}>
          Discard
        </button>
        {started && (
          <button type="button" title="Send this comment to the agent now" disabled={body === ""} onClick={() => file(on_send_now)}>
            Send now
          </button>
        )}
        <button type="button" className="primary" disabled={body === ""} onClick={() => file(on_add)}>
          Add comment
        </button>
      </div>
    </div>
  );
}
