import { useState, type ReactNode } from "react";
import { Markdown } from "../../ui/Markdown";
import type { ToolEntry, TranscriptEntry } from "./entries";

/** Runs of this many tool rows or more fold into one toggle. */
const FOLD_AT = 4;

export interface TranscriptViewProps {
  entries: readonly TranscriptEntry[];
  working: boolean;
  open_link: (href: string) => void;
  /** Draws a "proposal" row. */
  proposal: (id: string) => ReactNode;
}

type Block = { kind: "entry"; entry: TranscriptEntry; index: number } | { kind: "tools"; tools: ToolEntry[]; index: number };

/** Consecutive tool rows gathered into one block each. */
function blocks_of(entries: readonly TranscriptEntry[]): Block[] {
  const blocks: Block[] = [];
  entries.forEach((entry, index) => {
    const last = blocks[blocks.length - 1];
    if (entry.kind === "tool" && last?.kind === "tools") last.tools.push(entry);
    else if (entry.kind === "tool") blocks.push({ kind: "tools", tools: [entry], index });
    else blocks.push({ kind: "entry", entry, index });
  });
  return blocks;
}

function ToolRow({ tool }: { tool: ToolEntry }) {
  return (
    <div className="transcript-line tool">
      <span className="tool-name">● {tool.name}</span>
      {tool.count > 1 && <span className="tool-count">×{tool.count}</span>}
      {tool.args && <span className="tool-args">{tool.args}</span>}
      {tool.results.map((result, i) => (
        <div className="transcript-line result" key={i}>
          ⎿ {result}
        </div>
      ))}
    </div>
  );
}

function ToolRun({ tools, open_at_first }: { tools: ToolEntry[]; open_at_first: boolean }) {
  const [open, set_open] = useState<boolean | undefined>(undefined);
  if (tools.length < FOLD_AT) return <>{tools.map((tool, i) => <ToolRow tool={tool} key={i} />)}</>;
  const shown = open ?? open_at_first;
  return (
    <div className="tool-run">
      <button type="button" className="tool-toggle" onClick={() => set_open(!shown)}>
        {tools.length} tool calls
      </button>
      {shown && tools.map((tool, i) => <ToolRow tool={tool} key={i} />)}
    </div>
  );
}

/** A conversation's rows: messages, prose, notes, tool calls (long runs folded) and proposal rows. */
export function TranscriptView({ entries, working, open_link, proposal }: TranscriptViewProps) {
  const blocks = blocks_of(entries);
  return (
    <div className="transcript">
      {blocks.map((block, i) => {
        if (block.kind === "tools") {
          const last_run = i === blocks.length - 1;
          const running = block.tools.some((tool) => tool.done < tool.count);
          return <ToolRun key={block.index} tools={block.tools} open_at_first={last_run || running} />;
        }
        const { entry } = block;
        switch (entry.kind) {
          case "user":
            return (
              <div className="transcript-line user" key={block.index}>
                <span className="prompt-sign">❯</span> {entry.text}
              </div>
            );
          case "text":
            return <Markdown key={block.index} className={entry.open ? "transcript-text open" : "transcript-text"} text={entry.text} open_link={open_link} />;
          case "note":
            return (
              <div className="transcript-line note" key={block.index}>
                {entry.text}
              </div>
            );
          case "proposal":
            return <div key={block.index}>{proposal(entry.id)}</div>;
          default:
            return null;
        }
      })}
      {working && <div className="transcript-line spinner">…</div>}
    </div>
  );
}
