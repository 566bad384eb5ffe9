import { useRef, type PointerEvent, type RefObject } from "react";
import { DEFAULT_BOARD_WIDTH } from "./limits";
import { dragged_width } from "./layout";

interface Props {
  /** The split row the divider sits in, and the board pane it sizes. */
  row: RefObject<HTMLElement | null>;
  pane: RefObject<HTMLElement | null>;
  /** The width saved on the board, if any. */
  width: number | undefined;
  /** The narrowest the pane may be dragged. */
  floor: number;
  /** Tells the pane its width while dragging, so a redraw keeps it. */
  dragging: (width: number | undefined) => void;
  save: (width: number | undefined) => void;
}

/** The board pane's width, set directly on the pane while dragged; saved once, on release. */
export function Divider({ row, pane, width, floor, dragging, save }: Props) {
  const drag = useRef<{ row: DOMRect; width: number } | undefined>(undefined);

  const press = (event: PointerEvent<HTMLDivElement>) => {
    if (!row.current) return;
    event.preventDefault();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { row: row.current.getBoundingClientRect(), width: width ?? DEFAULT_BOARD_WIDTH };
  };
  const move = (event: PointerEvent) => {
    if (!drag.current) return;
    const next = dragged_width(event.clientX, drag.current.row, floor);
    drag.current.width = next;
    dragging(next);
    if (pane.current) {
      pane.current.style.width = `${next}px`;
      pane.current.style.flex = `0 0 ${next}px`;
    }
  };
  const release = () => {
    if (!drag.current) return;
    const last = drag.current.width;
    drag.current = undefined;
    dragging(undefined);
    save(last);
  };

  return (
    <div
      className="divider"
      title="Drag to resize · double-click to reset"
      onPointerDown={press}
      onPointerMove={move}
      onLostPointerCapture={release}
      onDoubleClick={() => save(undefined)}
    />
  );
}
