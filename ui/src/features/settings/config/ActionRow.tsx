import { Copy, GripVertical, Trash2, TriangleAlert } from "lucide-react";
import type { Action, CustomColumn, Repo } from "../../../store/projects";
import { action_description, copied_from_line, kind_of, where_shown } from "./actions";
import type { ActionKind, DraftAction } from "./draft";
import { KindBlocks } from "./KindBlocks";
import { MarkedLine } from "./LineEditor";
import { PlacesBlock } from "./PlacesBlock";

export interface ActionRowProps {
  entry: DraftAction;
  places: readonly string[];
  problems: readonly string[];
  open: boolean;
  dragged: boolean;
  board: readonly string[];
  pills: readonly string[];
  columns: readonly CustomColumn[];
  repos: readonly Repo[];
  branches: Readonly<Record<string, readonly string[]>>;
  set_open: (open: boolean) => void;
  update: (action: Action) => void;
  rename: (name: string) => void;
  switch_kind: (kind: ActionKind) => void;
  copy: () => void;
  remove: () => void;
  drag: { start: () => void; end: () => void; drop: () => void; active: boolean };
}

const KINDS: readonly ActionKind[] = ["merge", "command", "prompt"];

function Handle({ drag }: Pick<ActionRowProps, "drag">) {
  return (
    <span
      className="drag-handle"
      draggable
      onClick={(event) => event.stopPropagation()}
      onDragStart={(event) => {
        event.stopPropagation();
        event.dataTransfer.effectAllowed = "move";
        const row = event.currentTarget.closest(".action-row");
        if (row) event.dataTransfer.setDragImage(row, 0, 0);
        drag.start();
      }}
      onDragEnd={drag.end}
    >
      <GripVertical className="mark" aria-hidden />
    </span>
  );
}

function CopyButton({ copy }: { copy: () => void }) {
  return (
    <button
      type="button"
      className="action-copy"
      title="Copy this action"
      onClick={(event) => {
        event.stopPropagation();
        copy();
      }}
    >
      <Copy className="mark" aria-hidden />
    </button>
  );
}

/** What a closed row shows under its first line: its problems, or what it runs. */
function Summary({ action, places, problems }: { action: Action; places: readonly string[]; problems: readonly string[] }) {
  if (problems.length > 0) {
    return (
      <ul className="action-problems">
        {problems.map((problem) => (
          <li key={problem}>
            <TriangleAlert className="mark" aria-hidden /> {problem}
          </li>
        ))}
      </ul>
    );
  }
  const kind = kind_of(action);
  if (kind === "command") return <MarkedLine value={action.command ?? ""} names={(action.params ?? []).map((param) => param.name)} />;
  return <p className="action-summary">{kind === "prompt" ? action.prompt : action_description(action, places)}</p>;
}

/** One action: closed, a line with its summary; open, every field of its kind. */
export function ActionRow(props: ActionRowProps) {
  const { entry, places, problems, open, drag } = props;
  const { action } = entry;
  const kind = kind_of(action);
  const unfinished = problems.length > 0;
  const copied = entry.copied_from !== undefined && <p className="copied-from">{copied_from_line(action, entry.copied_from, places)}</p>;
  const drop_target = {
    onDragOver: (event: React.DragEvent) => drag.active && event.preventDefault(),
    onDrop: (event: React.DragEvent) => {
      event.preventDefault();
      drag.drop();
    },
  };

  if (!open) {
    return (
      <div className={`action-row closed${unfinished ? " unfinished" : ""}${props.dragged ? " dragging" : ""}`} {...drop_target}>
        <div className="action-line" onClick={() => props.set_open(true)}>
          <Handle drag={drag} />
          <span className={`kind-badge ${kind}`}>{kind}</span>
          <span className={`action-name${action.name.trim() === "" ? " unnamed" : ""}`}>{action.name.trim() || "Deploy to test"}</span>
          <span className="where-shown">{where_shown(places, props.board, props.columns)}</span>
          <CopyButton copy={props.copy} />
          <button type="button" className="action-open">
            {unfinished ? "Open" : "Edit"}
          </button>
        </div>
        <Summary action={action} places={places} problems={problems} />
        {copied}
      </div>
    );
  }

  return (
    <div className={`action-row open${props.dragged ? " dragging" : ""}`} {...drop_target}>
      <div className="action-line">
        <Handle drag={drag} />
        <span className="kind-switch" title="What this button does">
          {KINDS.map((each) => (
            <button type="button" key={each} className={`${each}${each === kind ? " on" : ""}`} onClick={() => props.switch_kind(each)}>
              <span className="kind-word">{each}</span>
              <span className="kind-letter">{each[0]}</span>
            </button>
          ))}
        </span>
        <input className="action-name-field" value={action.name} placeholder="Deploy to test" onChange={(event) => props.rename(event.target.value)} />
        <button type="button" className="action-done" onClick={() => props.set_open(false)}>
          Done
        </button>
        <CopyButton copy={props.copy} />
        <button type="button" className="row-remove" title="Remove this action" onClick={props.remove}>
          <Trash2 className="mark" aria-hidden />
        </button>
      </div>
      <p className="action-description">{action_description(action, places)}</p>
      {copied}
      <KindBlocks action={action} places={places} repos={props.repos} branches={props.branches} update={props.update} />
      <PlacesBlock action={action} places={places} pills={props.pills} columns={props.columns} update={props.update} />
    </div>
  );
}
