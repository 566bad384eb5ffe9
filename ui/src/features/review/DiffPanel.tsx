import { useMemo, useRef, type ReactNode } from "react";
import { Diff, Hunk } from "react-diff-view";
import "react-diff-view/style/index.css";
import { diff_file_path, type DiffChange, type DiffFile } from "./diff-records";
import { hunk_tokens } from "./highlight";
import { too_large } from "./large-files";
import { NOT_READABLE, large_file_text } from "./pane-texts";
import { not_readable } from "./unreadable-files";
import { useDrawnHunks } from "./useDrawnHunks";

/** One file's hunks in a single column, with rows hung under lines by change key. */
export function DiffPanel({ file, rows, on_line }: { file: DiffFile; rows: Record<string, ReactNode>; on_line?: (change: DiffChange) => void }) {
  const tokens = useMemo(() => hunk_tokens(diff_file_path(file), file.hunks), [file]);
  const drawn = useDrawnHunks(file.hunks);
  // One click handler for the panel's life, calling the latest `on_line`: a new one per draw would draw every row again.
  const latest_on_line = useRef(on_line);
  latest_on_line.current = on_line;
  const clickable = on_line !== undefined;
  const gutter_events = useMemo(
    () => (clickable ? { onClick: ({ change }: { change: DiffChange | null }) => change && latest_on_line.current?.(change) } : {}),
    [clickable],
  );
  const large = too_large(file);
  if (large) return <p className="pane-note">{`${large_file_text(large)}.`}</p>;
  if (not_readable(file)) return <p className="pane-note">{`${NOT_READABLE}.`}</p>;
  if (file.hunks.length === 0) return <p className="pane-note">No lines to show: a binary file, or only its mode or name changed.</p>;
  return (
    <Diff viewType="unified" diffType={file.type} hunks={drawn} tokens={tokens ?? null} widgets={rows} gutterEvents={gutter_events} className="review-diff">
      {(hunks) => hunks.map((hunk) => <Hunk key={hunk.content} hunk={hunk} />)}
    </Diff>
  );
}
