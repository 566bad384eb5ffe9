import { GripVertical, Plus, Trash2 } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { BUILT_IN_COLUMNS } from "../../board";
import { choose_run } from "./action-edits";
import {
  add_column,
  add_column_hint,
  column_drop_slot,
  drop_column,
  id_chip,
  removal,
  type DropTarget,
  type Slot,
  type SlotBox,
} from "./column-list";
import type { DraftColumn } from "./draft";
import { MissingActionHint, RunChooser } from "./RunChooser";
import { Section } from "./Section";
import type { TabProps } from "./tab-props";

interface Props extends TabProps {
  /** How many of the project's cards stand in each column, by id. */
  cards_in: Readonly<Record<string, number>>;
}

const PLACEHOLDER: Record<Slot, string> = { review: "On test", approved: "In PR" };
const LABELS_NOTE =
  "You move cards into a column of your own and out again. It can run one of your actions when a card arrives, and that run never moves the card. A card sitting here keeps its branch and its worktrees. Its agent ended on the way out of Review, so it costs nothing under the cap on the tab bar, and a comment sent to the card brings the same conversation back. Review runs one too, on every arrival — the completion signal and your own move alike. Its agent stays up, so the run happens beside it.";

/** Where a slot and its rows are on the page now. */
function slot_box(slot: HTMLElement | null): SlotBox {
  const box = slot?.getBoundingClientRect();
  const rows = Array.from(slot?.querySelectorAll<HTMLElement>(".column-row") ?? []).map((row) => row.getBoundingClientRect());
  return { top: box?.top ?? 0, bottom: box?.bottom ?? 0, middles: rows.map((row) => row.top + row.height / 2) };
}

/** The board's columns top to bottom: the built-in ones, and the project's own in their two slots. */
export function ColumnsTab({ draft, facts, change, cards_in }: Props) {
  const [dragged, set_dragged] = useState<number | undefined>(undefined);
  const [target, set_target] = useState<DropTarget | undefined>(undefined);
  const [no_drop, set_no_drop] = useState<string | undefined>(undefined);
  const list = useRef<HTMLDivElement>(null);
  // Columns just added whose name field nobody has typed in or left yet: no problem is shown for them.
  const [untouched, set_untouched] = useState<ReadonlySet<DraftColumn>>(new Set());
  const focus_next = useRef<DraftColumn | undefined>(undefined);
  const slots = { review: useRef<HTMLDivElement>(null), approved: useRef<HTMLDivElement>(null) };
  const names = draft.actions.map(({ action }) => action.name);

  const end_drag = () => {
    set_dragged(undefined);
    set_target(undefined);
    set_no_drop(undefined);
  };
  const over = (event: DragEvent) => {
    if (dragged === undefined) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    set_target(column_drop_slot(slot_box(slots.review.current), slot_box(slots.approved.current), event.clientY));
    const built_in = (event.target as HTMLElement).closest<HTMLElement>(".built-in-row");
    set_no_drop(built_in?.dataset.column);
  };
  const leave = (event: DragEvent) => {
    const box = list.current?.getBoundingClientRect();
    if (!box) return;
    const inside = event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside) {
      set_target(undefined);
      set_no_drop(undefined);
    }
  };
  const drop = (event: DragEvent) => {
    event.preventDefault();
    if (dragged !== undefined && target) change((d) => ({ ...d, columns: drop_column(d.columns, dragged, target) }));
    end_drag();
  };

  const add = (after: Slot) => {
    const columns = add_column(draft.columns, after);
    const added = columns.find((column) => !draft.columns.includes(column));
    if (added) {
      set_untouched((known) => new Set([...known, added]));
      focus_next.current = added;
    }
    change((d) => ({ ...d, columns }));
  };
  const touched = (column: DraftColumn) =>
    set_untouched((known) => (known.has(column) ? new Set([...known].filter((other) => other !== column)) : known));

  const set_column = (at: number, edit: (column: DraftColumn) => DraftColumn) =>
    change((d) => ({ ...d, columns: d.columns.map((column, i) => (i === at ? edit(column) : column)) }));

  const slot = (after: Slot) => {
    const rows = draft.columns.map((column, at) => ({ column, at })).filter(({ column }) => column.after === after);
    const live = dragged !== undefined;
    const line = (position: number) => live && target?.after === after && target.at === position && <div className="lands-here">Lands here</div>;
    return (
      <div className={`column-slot${live ? " live" : ""}`} ref={slots[after]} data-slot={after}>
        {rows.map(({ column, at }, position) => {
          const { title, allowed } = removal(column, cards_in);
          const chip = id_chip(column);
          return (
            <div key={at}>
              {line(position)}
              <div className={`column-row${dragged === at ? " dragging" : ""}`} data-column={facts.column_ids[at]}>
                <div className="column-line">
                  <span
                    className="drag-handle"
                    title="Drag to move this column"
                    draggable
                    onDragStart={(event) => {
                      event.dataTransfer.effectAllowed = "move";
                      event.dataTransfer.setData("text/plain", column.id || column.name);
                      const row = event.currentTarget.closest<HTMLElement>(".column-row");
                      if (row) {
                        const box = row.getBoundingClientRect();
                        event.dataTransfer.setDragImage(row, event.clientX - box.left, event.clientY - box.top);
                      }
                      set_dragged(at);
                    }}
                    onDragEnd={end_drag}
                  >
                    <GripVertical className="mark" aria-hidden />
                  </span>
                  <input
                    className="column-name"
                    ref={(field) => {
                      if (field && focus_next.current === column) {
                        focus_next.current = undefined;
                        field.focus();
                      }
                    }}
                    value={column.name}
                    placeholder={PLACEHOLDER[after]}
                    spellCheck={false}
                    onChange={(event) => set_column(at, (known) => ({ ...known, name: event.target.value }))}
                    onBlur={() => touched(column)}
                  />
                  {chip !== undefined && (
                    <span className="column-id" title="What the board stores this column under">
                      {chip}
                    </span>
                  )}
                  <RunChooser
                    value={column.runs}
                    names={names}
                    choose={(name) => change((d) => choose_run(d, { at, id: facts.column_ids[at] }, name))}
                  />
                  <button
                    type="button"
                    className="row-remove"
                    title={title}
                    disabled={!allowed}
                    onClick={() => change((d) => ({ ...d, columns: d.columns.filter((_, i) => i !== at) }))}
                  >
                    <Trash2 className="mark" aria-hidden />
                  </button>
                </div>
                <MissingActionHint value={column.runs} names={names} />
              </div>
            </div>
          );
        })}
        {line(rows.length)}
        <div className="config-add">
          <button type="button" className="add-button" onClick={() => add(after)}>
            <Plus className="mark" aria-hidden /> Add column…
          </button>
          <span className="config-hint">{add_column_hint(draft.columns, after)}</span>
        </div>
      </div>
    );
  };

  const built_in = (id: string, label: string) => (
    <div key={id} className="built-in-row" data-column={id}>
      <div className="column-line">
        <span className="built-in-label">{label}</span>
        {id === "review" && (
          <RunChooser value={draft.review_runs} names={names} choose={(name) => change((d) => choose_run(d, undefined, name))} />
        )}
        {no_drop === id && <span className="no-drop">no drop here</span>}
      </div>
      {id === "review" && <MissingActionHint value={draft.review_runs} names={names} />}
    </div>
  );

  const blank = draft.columns.some((column) => column.name.trim() === "" && !untouched.has(column));
  return (
    <Section label="Columns" note="The board, top to bottom — drag your own into place">
      <div className="column-list" ref={list} onDragOver={over} onDragLeave={leave} onDrop={drop}>
        {BUILT_IN_COLUMNS.map(({ id, label }) => [
          built_in(id, label),
          id === "review" ? <div key="review-slot">{slot("review")}</div> : null,
          id === "approved" ? <div key="approved-slot">{slot("approved")}</div> : null,
        ])}
      </div>
      {blank ? <p className="config-problem">A column needs a label to draw a header with.</p> : <p className="config-note">{LABELS_NOTE}</p>}
    </Section>
  );
}

