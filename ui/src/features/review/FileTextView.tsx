import { Fragment, useMemo, type ReactNode } from "react";
import { file_line_tokens, type Token } from "./highlight";

function TokenView({ token }: { token: Token }): ReactNode {
  if (token.type === "text") return token.value;
  return (
    <span className={token.className.join(" ")}>
      {token.children.map((child, i) => (
        <TokenView key={i} token={child} />
      ))}
    </span>
  );
}

/** A file's lines with their numbers, highlighted, and the rows placed on each line after it. */
export function FileTextView({ path, lines, rows, on_line }: {
  path: string;
  lines: string[];
  rows: Map<number, ReactNode>;
  on_line?: (line: number, text: string) => void;
}) {
  const tokens = useMemo(() => file_line_tokens(path, lines), [path, lines]);
  return (
    <div className="file-view">
      {lines.map((text, i) => (
        <Fragment key={i}>
          <div className="file-line">
            <button type="button" className="line-number" disabled={!on_line} onClick={() => on_line?.(i + 1, text)}>
              {i + 1}
            </button>
            <code className="line-text">{tokens ? tokens[i].map((token, k) => <TokenView key={k} token={token} />) : text === "" ? " " : text}</code>
          </div>
          {rows.get(i + 1)}
        </Fragment>
      ))}
    </div>
  );
}
