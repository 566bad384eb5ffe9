import "./composer.css";
import { useEffect, useRef, useState, type ChangeEvent, type ClipboardEvent, type KeyboardEvent } from "react";
import type { SubState } from "../../store/events/hooks";
import { AttachmentStrip } from "./AttachmentStrip";
import { with_reference, type CardReference } from "./card-reference";
import { composer_form, composer_hint, composer_key, composer_placeholder } from "./composer-form";
import { history_walk, leave_walk, NOT_WALKING, type WalkState } from "./history-walk";
import { COMPOSER_MAX_HEIGHT_PX } from "./limits";
import { usePastedImages } from "./usePastedImages";

export interface ComposerProps {
  taskId: string;
  sub: SubState | undefined;
  /** The card's session is alive. */
  running: boolean;
  /** The person's earlier messages, oldest first. */
  said: readonly string[];
  queued: readonly string[];
  /** The folder pasted images are saved into. */
  scratch: () => Promise<string>;
  onQueue(text: string): void;
  onDrop(index: number): void;
  onInterrupt(): void;
  /** Cards Shift-clicked on the board while the field has the focus. */
  reference?: CardReference;
}

/** Grows the text area with its content, up to its limit. */
function fit_height(area: HTMLTextAreaElement): void {
  area.style.height = "auto";
  area.style.height = `${Math.min(area.scrollHeight, COMPOSER_MAX_HEIGHT_PX)}px`;
}

/** Where the person talks to a card's agent: everything typed waits in the card's queue until the agent can take it. */
export function Composer({ taskId, sub, running, said, queued, scratch, onQueue, onDrop, onInterrupt, reference }: ComposerProps) {
  const [text, set_text] = useState("");
  const [walk, set_walk] = useState<WalkState>(NOT_WALKING);
  const area = useRef<HTMLTextAreaElement>(null);
  const images = usePastedImages(scratch, taskId);
  const form = composer_form(running, sub);

  const show = (next: string) => {
    set_text(next);
    requestAnimationFrame(() => {
      const element = area.current;
      if (!element) return;
      element.setSelectionRange(next.length, next.length);
      fit_height(element);
    });
  };

  // A field taken away with the focus never hears its blur.
  const on_focus = useRef(reference?.onFocus);
  on_focus.current = reference?.onFocus;
  useEffect(() => () => on_focus.current?.(false), []);
  const referenced = reference?.card;
  useEffect(() => {
    if (referenced === undefined) return;
    reference?.onTaken();
    show(with_reference(text, referenced));
    set_walk(leave_walk);
  }, [referenced]);

  const submit = () => {
    const message = images.message(text.trim());
    if (message === "") return;
    onQueue(message);
    images.sent();
    show("");
    set_walk(leave_walk);
  };

  const on_key = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    const element = event.currentTarget;
    const action = composer_key(event, running, element.selectionStart !== element.selectionEnd);
    if (action === "copy") return;
    if (action === "submit" || action === "interrupt") {
      event.preventDefault();
      if (action === "submit") submit();
      else onInterrupt();
      return;
    }
    const step = history_walk(walk, said, event, { text, selection_start: element.selectionStart, selection_end: element.selectionEnd });
    if (!step.handled) return;
    event.preventDefault();
    set_walk(step.state);
    show(step.text);
  };

  const on_change = (event: ChangeEvent<HTMLTextAreaElement>) => {
    set_text(event.target.value);
    set_walk(leave_walk);
    fit_height(event.target);
  };

  return (
    <div className="composer">
      {queued.map((queued_text, index) => (
        <div key={index} className="queued">
          <span className="queued-label">Queued</span>
          <span className="queued-text">{queued_text}</span>
          <button type="button" onClick={() => onDrop(index)}>
            Remove
          </button>
        </div>
      ))}
      <AttachmentStrip images={images} />
      <div className="prompt">
        <span className="chevron">❯</span>
        <textarea
          ref={area}
          rows={1}
          value={text}
          placeholder={composer_placeholder(form)}
          onChange={on_change}
          onKeyDown={on_key}
          onPaste={(event: ClipboardEvent<HTMLTextAreaElement>) => void images.paste(event)}
          onFocus={() => reference?.onFocus(true)}
          onBlur={() => reference?.onFocus(false)}
        />
        <span className="hint">{composer_hint(form, running)}</span>
      </div>
    </div>
  );
}
