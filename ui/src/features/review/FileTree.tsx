import { useEffect, useRef, useState } from "react";
import { failure_text } from "../../bridge/transport";
import { list_tree_dir, type TreeEntry } from "./file-reading";
import { source_key, type DiffSource } from "./diff-sources";

const indent = (depth: number) => ({ paddingLeft: `${12 + 11 * depth}px` });

/** Every file of the source, read one open directory at a time. */
export function FileTree({ source, stamp, changed, open_file, on_open, on_error }: {
  source: DiffSource;
  stamp: string;
  changed: Set<string>;
  open_file: string | undefined;
  on_open(path: string): void;
  on_error(text: string): void;
}) {
  const key = source_key(source);
  const [opened, set_opened] = useState<Set<string>>(new Set([""]));
  const [entries, set_entries] = useState<Map<string, TreeEntry[]>>(new Map());
  const current = useRef({ key, stamp });
  useEffect(() => {
    if (current.current.key !== key) set_opened(new Set([""]));
    current.current = { key, stamp };
    set_entries(new Map());
  }, [key, stamp]);
  useEffect(() => {
    for (const dir of opened) {
      if (entries.has(dir)) continue;
      const asked = { key, stamp };
      list_tree_dir(source, dir).then(
        (listed) => {
          if (current.current.key !== asked.key || current.current.stamp !== asked.stamp) return;
          set_entries((known) => new Map(known).set(dir, listed));
        },
        (error) => on_error(failure_text(error)),
      );
    }
  }, [opened, entries, key, stamp]);

  const toggle = (dir: string) =>
    set_opened((known) => {
      const next = new Set(known);
      if (!next.delete(dir)) next.add(dir);
      return next;
    });

  const rows = (dir: string, depth: number): React.ReactNode => {
    const listed = entries.get(dir);
    if (!listed) return <div className="tree-note" style={indent(depth)}>Reading…</div>;
    if (listed.length === 0) return <div className="tree-note" style={indent(depth)}>Empty</div>;
    return listed.map((entry) =>
      entry.dir ? (
        <div key={entry.path}>
          <button type="button" className="tree-row tree-dir" style={indent(depth)} onClick={() => toggle(entry.path)}>
            <span className={`caret${opened.has(entry.path) ? " open" : ""}`}>▸</span> {entry.name}
          </button>
          {opened.has(entry.path) && rows(entry.path, depth + 1)}
        </div>
      ) : (
        <button key={entry.path} type="button" className={`tree-row tree-file${entry.path === open_file ? " open" : ""}`} style={indent(depth)} onClick={() => on_open(entry.path)}>
          {entry.name}
          {changed.has(entry.path) && <span className="changed-dot" title="Changed by this task">●</span>}
        </button>
      ),
    );
  };
  return <div className="file-tree">{rows("", 0)}</div>;
}
