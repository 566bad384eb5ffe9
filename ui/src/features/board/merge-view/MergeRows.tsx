import { Check, GripVertical, TriangleAlert } from "lucide-react";
import { useState } from "react";
import type { Task } from "../../../store/board-types";
import type { LiveTaskState } from "../live/live-record";
import { merge_rows, type MergeRow } from "./merge-elements";

interface Props {
  card: Task;
  live: LiveTaskState;
  /** Rows can be dragged to change the merge order (the card is in Approved). */
  can_reorder: boolean;
  reorder: (dragged: string, onto: string) => void;
  reveal: (repo: string) => void;
}

function Status({ row }: { row: MergeRow }) {
  if (row.status === "merged") {
    return (
      <span className="merge-status merged">
        <Check size={11} /> MERGED
      </span>
    );
  }
  if (row.status === "blocked") {
    return (
      <span className="merge-status blocked">
        <TriangleAlert size={11} /> BLOCKED
      </span>
    );
  }
  return <span className="merge-status queued">QUEUED</span>;
}

/** The card's merge state per repo in merge order, with why it is stuck and where each repo lives. */
export function MergeRows({ card, live, can_reorder, reorder, reveal }: Props) {
  const [dragged, set_dragged] = useState<string | undefined>();
  return (
    <div className="merge-rows" onClick={(event) => event.stopPropagation()}>
      {card.mergeBlocked && <p className="merge-why">{card.mergeBlocked}</p>}
      {merge_rows(card, live).map((row) => (
        <div
          key={row.repo}
          className="merge-row-group"
          onDragOver={(event) => {
            if (dragged === undefined) return;
            event.preventDefault();
            event.stopPropagation();
          }}
          onDrop={(event) => {
            if (dragged === undefined) return;
            // A repo's row dropped here reorders the merge; the column's own drop handling of cards stays out of it.
            event.preventDefault();
            event.stopPropagation();
            reorder(dragged, row.repo);
            set_dragged(undefined);
          }}
        >
          <div className="merge-row" data-repo={row.repo}>
            {can_reorder && (
              <span
                className="merge-handle"
                draggable
                onDragStart={(event) => {
                  event.stopPropagation();
                  event.dataTransfer.setData("text/plain", row.repo);
                  set_dragged(row.repo);
                }}
                onDragEnd={() => set_dragged(undefined)}
              >
                <GripVertical size={11} />
              </span>
            )}
            <span className="merge-name">{row.repo}</span>
            <span className="merge-base">→ {row.target}</span>
            <Status row={row} />
            {row.push_failure !== undefined && <span className="merge-status unpushed">NOT PUSHED</span>}
          </div>
          {row.why !== undefined && <p className="merge-why">{row.why}</p>}
          {row.push_failure !== undefined && <p className="merge-why">{row.push_failure}</p>}
        </div>
      ))}
      <div className="merge-actions">
        {card.repos.map((repo) => (
          <button key={repo} className="reveal" onClick={() => reveal(repo)}>
            {card.repos.length > 1 ? `Reveal ${repo}` : "Reveal"}
          </button>
        ))}
      </div>
    </div>
  );
}
