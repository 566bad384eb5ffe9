import "./transcript.css";
import { memo, useState, type ReactNode } from "react";
import { fold_label, folds, group_entries, run_key, run_open, type TranscriptGroup } from "./transcript-groups";
import { is_running, type ToolEntry, type TranscriptEntry } from "./transcript-model";
import { open_url } from "../../bridge/opener";
import { Markdown } from "../../ui/Markdown";
import { RESULT_MARK, ResultText } from "../../ui/ResultText";
import type { CardNames } from "../../ui/card-mentions";

export interface TranscriptViewProps {
  entries: readonly TranscriptEntry[];
  /** Shows the working indicator as the last row. */
  working: boolean;
  /** Draws a proposal row; without it proposal rows draw nothing. */
  proposal?: (id: string) => ReactNode;
  /** The board's cards: the prose draws the ones it names as badges. */
  cards?: CardNames;
  /** Opens a card whose badge was pressed. */
  onOpen?: (card: string) => void;
}

type RowProps = Pick<TranscriptViewProps, "proposal" | "cards" | "onOpen"> & { entry: TranscriptEntry };

const SHELL_TOOLS = new Set(["Bash", "exec"]);

/** A link in the agent's prose opens in the system's browser or mail program. */
const open_link = (href: string) => void open_url(href).catch(() => undefined);

// Rows are drawn again only when their entry changed: a running transcript changes its last rows.
const ToolRow = memo(function ToolRow({ row }: { row: ToolEntry }) {
  const running = is_running(row);
  const classes = ["transcript-line", SHELL_TOOLS.has(row.name) ? "shell" : "", running ? "running" : ""].filter(Boolean).join(" ");
  return (
    <>
      <div className={classes}>
        {"● "}
        <span className="tool">{row.name}</span>
        {row.count > 1 && <span className="times">×{row.count}</span>}
        {row.args !== "" && <span className="tool-args">{row.args}</span>}
        {running && <span className="caret" />}
      </div>
      {row.results.length > 0 && (
        <div className="transcript-line result">
          <ResultText text={`${RESULT_MARK} ${row.results.join(" · ")}`} />
        </div>
      )}
    </>
  );
});

const SingleRow = memo(function SingleRow({ entry, proposal, cards, onOpen }: RowProps) {
  switch (entry.kind) {
    case "user":
      return (
        <div className="transcript-line said">
          <span className="chevron">❯</span> {entry.text}
        </div>
      );
    case "text":
      return entry.open ? <p className="transcript-prose">{entry.text}</p> : <Markdown className="transcript-prose" text={entry.text} open_link={open_link} cards={cards} open_card={onOpen} />;
    case "note":
      return <div className="transcript-line note">{entry.text}</div>;
    case "proposal":
      return <>{proposal?.(entry.id)}</>;
    case "tool":
      return <ToolRow row={entry} />;
  }
});

/** The rows of a transcript as a terminal-like log; long runs of tool calls fold into one line. */
export function TranscriptView({ entries, working, proposal, cards, onOpen }: TranscriptViewProps) {
  const [toggled, set_toggled] = useState<ReadonlyMap<string, boolean>>(new Map());
  const groups = group_entries(entries);
  const last_run = groups.findLast((group) => group.kind === "run");
  const flip = (key: string, open: boolean) => set_toggled((known) => new Map(known).set(key, !open));

  const draw = (group: TranscriptGroup) => {
    if (group.kind === "single") return <SingleRow key={group.index} entry={group.entry} proposal={proposal} cards={cards} onOpen={onOpen} />;
    const rows = group.rows.map((row, i) => <ToolRow key={group.index + i} row={row} />);
    if (!folds(group.rows)) return rows;
    const key = run_key(group.rows);
    const open = run_open(group.rows, group === last_run, toggled.get(key));
    return (
      <div key={group.index} className="transcript-run">
        <button type="button" className="transcript-line fold" onClick={() => flip(key, open)}>
          <span className="chevron">{open ? "▾" : "▸"}</span> {fold_label(group.rows)}
        </button>
        {open && rows}
      </div>
    );
  };

  return (
    <>
      {groups.map(draw)}
      {working && (
        <div className="transcript-line spinner">
          <span className="spin" />
        </div>
      )}
    </>
  );
}
