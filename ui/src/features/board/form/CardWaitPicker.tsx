import { ChevronDown, X } from "lucide-react";
import { memo, useEffect, useRef, useState, type FocusEvent, type KeyboardEvent } from "react";
import type { Task } from "../../../store/board-types";
import type { CustomColumn } from "../../../store/projects";
import { FloatingMenu } from "../../../ui/FloatingMenu";
import { column_label } from "../columns";
import { list_place, type MenuPlace } from "./agent-picker";
import { matching_cards } from "./task-form";

/** What the board hands the picker: a Shift-clicked card, and what it wants to know back. */
export interface WaitReference {
  card: string | undefined;
  onTaken(): void;
  onFocus(focused: boolean): void;
}

interface Props {
  waits: readonly Task[];
  offered: readonly Task[];
  columns: readonly CustomColumn[];
  reference?: WaitReference;
  onPick(id: string): void;
  onDrop(id: string): void;
  whyNot(id: string): string | undefined;
}

// The list never grows taller than this.
const LIST_HEIGHT = 260;

/** The "Starts after" field: the waited cards as badges and a search for more. */
export const CardWaitPicker = memo(function CardWaitPicker({ waits, offered, columns, reference, onPick, onDrop, whyNot }: Props) {
  const [typed, set_typed] = useState("");
  const [open, set_open] = useState(false);
  const [highlight, set_highlight] = useState(0);
  const [error, set_error] = useState<string | undefined>(undefined);
  const picker = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const field = useRef<HTMLInputElement>(null);
  const rows = matching_cards(offered, typed);

  const take = (id: string) => {
    onPick(id);
    set_typed("");
    set_error(undefined);
    set_highlight(0);
    set_open(false);
    field.current?.focus();
  };

  useEffect(() => {
    if (!reference?.card) return;
    const why = whyNot(reference.card);
    if (why) set_error(why);
    else take(reference.card);
    reference.onTaken();
  }, [reference?.card]);

  useEffect(() => () => reference?.onFocus(false), []);

  useEffect(() => {
    if (!open) return;
    const outside = (event: Event) => {
      const target = event.target as Node | null;
      if (picker.current?.contains(target) || list.current?.contains(target)) return;
      set_open(false);
    };
    window.addEventListener("mousedown", outside, true);
    window.addEventListener("scroll", outside, true);
    return () => {
      window.removeEventListener("mousedown", outside, true);
      window.removeEventListener("scroll", outside, true);
    };
  }, [open]);

  useEffect(() => {
    list.current?.querySelector(".on")?.scrollIntoView({ block: "nearest" });
  }, [highlight, open]);

  const keys = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape") {
      if (!open) return;
      event.preventDefault();
      event.stopPropagation();
      set_open(false);
    } else if (event.key === "ArrowDown") {
      event.preventDefault();
      if (!open) set_open(true);
      else set_highlight((at) => Math.min(at + 1, Math.max(rows.length - 1, 0)));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      set_highlight((at) => Math.max(at - 1, 0));
    } else if (event.key === "Enter") {
      if (open && rows.length > 0) {
        event.preventDefault();
        take(rows[Math.min(highlight, rows.length - 1)].id);
      }
    } else if (event.key === "Backspace" && typed === "" && waits.length > 0) {
      onDrop(waits[waits.length - 1].id);
    }
  };

  const focus_moved = (event: FocusEvent, focused: boolean) => {
    if (!focused && picker.current?.contains(event.relatedTarget as Node | null)) return;
    if (focused && picker.current?.contains(event.relatedTarget as Node | null)) return;
    reference?.onFocus(focused);
  };

  let place: MenuPlace | undefined;
  let width = 0;
  if (open && picker.current) {
    const box = picker.current.getBoundingClientRect();
    width = box.width;
    place = { left: box.left, ...list_place(box, window.innerHeight, LIST_HEIGHT) };
  }

  return (
    <div className="wait-picker" ref={picker} onFocus={(event) => focus_moved(event, true)} onBlur={(event) => focus_moved(event, false)}>
      <div className="wait-row">
        {waits.map((card) => (
          <button type="button" key={card.id} className="card-badge after-pick" title={`Stop waiting for ${card.title}`} onClick={() => onDrop(card.id)}>
            {card.title}
            <X className="mark" aria-hidden />
          </button>
        ))}
        <input
          ref={field}
          className="wait-search"
          placeholder={reference ? "Type or Shift-click a card" : "Type a card's name"}
          spellCheck={false}
          value={typed}
          onKeyDown={keys}
          onChange={(event) => {
            set_typed(event.target.value);
            set_open(true);
            set_error(undefined);
            set_highlight(0);
          }}
        />
        <button
          type="button"
          className="card-caret"
          title={open ? "Close the list" : "Every card this one can wait for"}
          onMouseDown={(event) => event.preventDefault()}
          onClick={() => {
            set_open((was) => !was);
            field.current?.focus();
          }}
        >
          <ChevronDown className="mark" aria-hidden />
        </button>
      </div>
      {open && place && (
        <FloatingMenu>
          <ul className="menu wait-list" ref={list} style={{ position: "fixed", width, ...place }}>
            {rows.length === 0 ? (
              <li className="wait-none">{offered.length > 0 ? "No card by that name." : "No other card to wait for."}</li>
            ) : (
              rows.map((card, index) => (
                <li
                  key={card.id}
                  className={`row${index === highlight ? " on" : ""}`}
                  onMouseDown={(event) => event.preventDefault()}
                  onClick={() => take(card.id)}
                >
                  <span className="menu-name">{card.title}</span>
                  <span className="menu-meta">{column_label(card.column, columns)}</span>
                </li>
              ))
            )}
          </ul>
        </FloatingMenu>
      )}
      {error && <div className="field-error">{error}</div>}
    </div>
  );
});
