import { useRef, type ClipboardEvent } from "react";
import { reference_pieces } from "./actions";

interface Props {
  value: string;
  /** The action's parameter names; references to the valid ones are highlighted. */
  names: readonly string[];
  change: (value: string) => void;
}

/**
 * A one-line command editor: Enter inserts nothing and pasted line breaks become spaces. The
 * text is drawn a second time behind the transparent field, with the parameter references marked.
 */
export function LineEditor({ value, names, change }: Props) {
  const mirror = useRef<HTMLDivElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const follow_scroll = () => {
    if (mirror.current && field.current) mirror.current.scrollLeft = field.current.scrollLeft;
  };
  const paste = (event: ClipboardEvent<HTMLInputElement>) => {
    const text = event.clipboardData.getData("text/plain");
    if (!/[\r\n]/.test(text)) return;
    event.preventDefault();
    const input = event.currentTarget;
    const start = input.selectionStart ?? value.length;
    const end = input.selectionEnd ?? value.length;
    const one_line = text.replace(/\r\n|\r|\n/g, " ");
    change(value.slice(0, start) + one_line + value.slice(end));
    const caret = start + one_line.length;
    requestAnimationFrame(() => {
      input.setSelectionRange(caret, caret);
      follow_scroll();
    });
  };
  return (
    <div className="line-editor">
      <div className="line-mirror" ref={mirror} aria-hidden>
        {reference_pieces(value, names).map((piece, i) =>
          piece.reference ? (
            <mark key={i} className="param-ref">
              {piece.text}
            </mark>
          ) : (
            <span key={i}>{piece.text}</span>
          ),
        )}
      </div>
      <input
        ref={field}
        className="line-field"
        value={value}
        placeholder="npm run dev"
        spellCheck={false}
        onChange={(event) => {
          change(event.target.value);
          follow_scroll();
        }}
        onScroll={follow_scroll}
        onSelect={follow_scroll}
        onKeyDown={(event) => event.key === "Enter" && event.preventDefault()}
        onPaste={paste}
      />
    </div>
  );
}

/** The command line as a closed row shows it, with the references marked. */
export function MarkedLine({ value, names }: { value: string; names: readonly string[] }) {
  return (
    <code className="action-line">
      {reference_pieces(value, names).map((piece, i) => (piece.reference ? <mark key={i} className="param-ref">{piece.text}</mark> : piece.text))}
    </code>
  );
}
