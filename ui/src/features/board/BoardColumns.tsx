import { Plus } from "lucide-react";
import { flushSync } from "react-dom";
import { startTransition, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent, type MouseEvent } from "react";
import type { Board, Task } from "../../store/board-types";
import type { Action, Project } from "../../store/projects";
import { preload_markdown } from "../../ui/Markdown";
import { preload_terminal } from "../terminal";
import { plural } from "../../ui/plural";
import { board_columns, column_label, is_custom_column } from "./columns";
import type { ProjectLive } from "./live/live-store";
import type { Place } from "./moves/move-card";
import { development_order } from "./placement";
import { cable_links, cable_union } from "./view/cables";
import { Cables } from "./view/Cables";
import { card_key_intent, focus_target, needs_second_press, neighbour_column, reorder_place } from "./view/card-keys";
import { is_archivable } from "./cleanup/archive";
import type { TileSlots } from "./view/CardTile";
import { ColumnCards } from "./view/ColumnCards";
import { DragGeometry, type DrawnTiles, type DropSpot } from "./view/drop-geometry";
import { collapse_columns } from "./view/layout";
import { HOVER_OPEN_DELAY_MS, PANE_PRELOAD_DELAY_MS } from "./view/limits";
import { PanePreload } from "./view/pane-preload";
import { cards_to_move, extend_range, select_column, toggle_card, type Selection } from "./view/multi-selection";
import { Ticker } from "./view/ticker";
import { start_queue_marks } from "./view/tile-lines";
import { OnScreen } from "./view/on-screen";
import { steady_columns } from "./view/steady-columns";
import { ReadyMarksContext, useSteadyMarks } from "./view/ReadyMarks";
import { SightContext, TickerContext } from "./view/useTicking";
import { TileSizes } from "./view/tile-sizes";
import { TileSizesContext } from "./view/useTileSize";
import { useTileRuns } from "./view/useTileRuns";

/** What the columns ask of the board around them. */
export interface BoardHandlers {
  select_only(card_id: string): void;
  set_selection(primary: string | undefined, rest: readonly string[]): void;
  /** A Shift-click hands the card to whoever takes references. */
  reference(card_id: string): void;
  /** Closes an open new-task sheet, selects the card and shows its Task tab. */
  open_for_editing(card_id: string): void;
  /** Moves a card as the person; awaited one after another. */
  move(card_id: string, column: string, place: Place): Promise<void>;
  report_error(text: string, card: string): void;
  new_card(): void;
  /** Takes the finished cards out of Done; without it there is no Archive button. */
  archive?: (card_ids: readonly string[]) => void;
}

export interface BoardColumnsProps {
  project: Project;
  /** The open board with only the cards the filter draws. */
  board: Board;
  /** Every card of the board. */
  all: readonly Task[];
  searching: boolean;
  live: ProjectLive;
  /** Card id → the action running on it. */
  running: Readonly<Record<string, string>>;
  trusted: ReadonlySet<string> | undefined;
  selection: Selection;
  slots_free: boolean;
  slots?: TileSlots;
  handlers: BoardHandlers;
}

const CARD_TYPE = "application/x-varnok-card";
const NO_SLOTS: TileSlots = {};
const NO_ACTIONS: readonly Action[] = [];

function held_back(action: string): string {
  return `${action} is still running, so this card did not move.`;
}

/** What a card's pane shows, loaded before a card is opened. */
function preload_card_pane(): void {
  preload_markdown();
  preload_terminal();
}

/** The board's columns strip: every column with its cards, drag and drop, the keys, the cables. */
export function BoardColumns(props: BoardColumnsProps) {
  const { project, board, all, searching, live, running, selection, handlers } = props;
  const custom = project.columns ?? [];
  const [ticker] = useState(() => new Ticker());
  const [preload] = useState(() => new PanePreload(preload_card_pane, PANE_PRELOAD_DELAY_MS));
  useEffect(() => () => preload.dispose(), [preload]);
  const strip = useRef<HTMLDivElement>(null);
  // Clocks and who lines far from the screen wait to be written until they come near it.
  const [sight] = useState(() => new OnScreen(() => strip.current));
  useEffect(() => () => sight.disconnect(), [sight]);
  const [width, set_width] = useState<number | undefined>(undefined);
  const [show_archived, set_show_archived] = useState(false);
  const [hover_open, set_hover_open] = useState<string | undefined>(undefined);
  const [drag_open, set_drag_open] = useState<string | undefined>(undefined);
  // The card being dragged: the drag's handlers read it at once. Its tile is dimmed by a transition,
  // so the frame that starts a drag does not wait for every column to be drawn again.
  const dragged = useRef<string | undefined>(undefined);
  const [dimmed, set_dimmed] = useState<string | undefined>(undefined);
  // Where a drop would go, and the line that shows it: both kept off React's state, so a drag over
  // a long column redraws nothing but that line.
  const drop = useRef<{ column: string; before: string | null } | undefined>(undefined);
  const drop_line = useRef<HTMLDivElement>(null);
  const [last_focused, set_last_focused] = useState<string | undefined>(undefined);
  const [pending, set_pending] = useState<{ card: string; column: string } | undefined>(undefined);
  const [sizes] = useState(() => new TileSizes());
  useEffect(() => () => sizes.disconnect(), [sizes]);
  // The drag's geometry reads the columns as they are drawn when it asks.
  const column_tiles = useRef<(column: string) => DrawnTiles>(undefined);
  const [geometry] = useState(() => new DragGeometry(() => strip.current, sizes, (column) => column_tiles.current!(column)));
  const line_frame = useRef<number | undefined>(undefined);
  const hover_timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);

  useEffect(() => {
    const element = strip.current;
    if (!element) return;
    const observer = new ResizeObserver(() => set_width(element.clientWidth));
    observer.observe(element);
    return () => observer.disconnect();
  }, []);

  const order = useMemo(() => board_columns(custom, all), [custom, all]);
  const drawn_lists = useRef<Map<string, Task[]>>(undefined);
  const by_column = useMemo(() => {
    const map = new Map<string, Task[]>(order.map((column) => [column, []]));
    for (const card of board.tasks) {
      if (card.column === "done" && card.archivedAt && !show_archived && !searching) continue;
      map.get(card.column)?.push(card);
    }
    const development = map.get("development");
    if (development) map.set("development", development_order(development, live));
    return (drawn_lists.current = steady_columns(drawn_lists.current, map));
  }, [order, board.tasks, show_archived, searching, live]);
  const ids_of = useCallback((column: string) => (by_column.get(column) ?? []).map((card) => card.id), [by_column]);
  const columns_ids = useMemo(() => order.map(ids_of), [order, ids_of]);
  const counts = useMemo(() => Object.fromEntries(order.map((column) => [column, by_column.get(column)?.length ?? 0])), [order, by_column]);
  const collapsed = useMemo(() => collapse_columns(order, width, counts), [order, width, counts]);
  const folded = useMemo(() => new Set([...collapsed].filter((column) => hover_open !== column && drag_open !== column)), [collapsed, hover_open, drag_open]);
  const archived_count = all.filter((card) => card.column === "done" && card.archivedAt).length;
  const finished = all.filter(is_archivable);
  const marks = useSteadyMarks(useMemo(() => start_queue_marks(by_column.get("ready") ?? [], all), [by_column, all]));
  const ready_marks = useMemo(() => ({ marks, slots_free: props.slots_free }), [marks, props.slots_free]);
  const union = useMemo(() => cable_union(selection.selected, all), [selection.selected, all]);
  const links = useMemo(() => cable_links(union, all), [union, all]);
  const drawn_first = columns_ids.flat()[0];
  const tabbable = last_focused !== undefined && columns_ids.some((ids) => ids.includes(last_focused)) ? last_focused : drawn_first;
  const column_of = (card_id: string) => all.find((card) => card.id === card_id)?.column ?? "";
  const first_repo_path = project.repos[0]?.path;
  const lit = links.length > 0 ? union : undefined;
  // Tiles mounted wherever they are: what is selected, focused, dragged, waiting for a second press, or cabled.
  const kept = useMemo(
    () => new Set([selection.selected, ...selection.rest, tabbable, dimmed, pending?.card, ...(lit ?? [])].filter((id) => id !== undefined)),
    [selection, tabbable, dimmed, pending, lit],
  );
  const { runs, tiles_of } = useTileRuns(strip, sizes, { order, by_column, folded }, kept);
  column_tiles.current = tiles_of;

  // Focus goes back to the last focused card when the board changes while nothing has the focus.
  // It goes once the changed board is drawn: focusing scrolls the card into view, and before that
  // frame it would lay the whole page out in the same task as the redraw.
  useEffect(() => {
    if (!last_focused) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => {
        const nothing = document.activeElement === null || document.activeElement === document.body;
        if (nothing) strip.current?.querySelector<HTMLElement>(`[data-card="${last_focused}"]`)?.focus();
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [board]);

  /** Focuses the card's tile, mounting it first when it is far from the screen (the focus then scrolls it into view). */
  const focus_card = (card_id: string) => {
    const tile = () => strip.current?.querySelector<HTMLElement>(`[data-card="${card_id}"]`);
    if (!tile()) flushSync(() => set_last_focused(card_id));
    tile()?.focus();
  };

  /** Moves the cards one after another; a card an action runs on stays and says why. */
  const move_cards = async (card_ids: readonly string[], column: string, place: Place) => {
    for (const id of card_ids) {
      if (running[id]) {
        handlers.report_error(held_back(running[id]), id);
        continue;
      }
      await handlers.move(id, column, place);
    }
  };

  const on_click = (event: MouseEvent, card: Task) => {
    preload.now();
    if (event.metaKey || event.ctrlKey) {
      const next = toggle_card(selection, card.id, ids_of(card.column));
      handlers.set_selection(next.selected, next.rest);
    } else if (event.shiftKey) {
      handlers.reference(card.id);
    } else {
      handlers.select_only(card.id);
    }
  };

  const on_key = (event: KeyboardEvent, card: Task) => {
    if (event.target !== event.currentTarget) return;
    const intent = card_key_intent(event);
    if (!intent) return;
    event.preventDefault();
    if (intent.kind !== "move") set_pending(undefined);
    const column = ids_of(card.column);
    switch (intent.kind) {
      case "open":
        handlers.open_for_editing(card.id);
        return;
      case "focus": {
        const target = focus_target(columns_ids, card.id, intent.direction);
        if (target) focus_card(target);
        return;
      }
      case "extend": {
        const result = extend_range(selection, card.id, column, intent.step);
        if (!result) return;
        handlers.set_selection(result.selection.selected, result.selection.rest);
        focus_card(result.focused);
        return;
      }
      case "select_column": {
        const next = select_column(selection, card.id, columns_ids);
        handlers.set_selection(next.selected, next.rest);
        return;
      }
      case "reorder": {
        const place = reorder_place(column, card.id, intent.step);
        if (place !== "none" && !running[card.id]) void handlers.move(card.id, card.column, place);
        return;
      }
      case "move": {
        const target = neighbour_column(order, card.column, intent.step);
        if (!target) return;
        const moving = cards_to_move(selection, card.id, column);
        if (moving.length === 1 && running[card.id]) return;
        const session = Boolean(live[card.id]?.session);
        if (needs_second_press(card.column, target, session, moving.length > 1)) {
          if (pending?.card !== card.id || pending.column !== target) {
            set_pending({ card: card.id, column: target });
            return;
          }
        }
        set_pending(undefined);
        void move_cards(moving, target, undefined);
      }
    }
  };

  const on_focus = (card: Task) => {
    preload.soon();
    set_last_focused(card.id);
    if (pending && pending.card !== card.id) set_pending(undefined);
  };

  const on_drag_start = (event: DragEvent, card: Task) => {
    if (running[card.id]) {
      event.preventDefault();
      return;
    }
    event.dataTransfer.setData(CARD_TYPE, card.id);
    event.dataTransfer.effectAllowed = "move";
    geometry.start();
    preload.drag_started();
    // A card dragged from outside a multi-selection moves alone: the rest is let go (only when there is one, to write nothing).
    if (selection.rest.length > 0 && selection.selected !== card.id && !selection.rest.includes(card.id)) handlers.set_selection(selection.selected, []);
    dragged.current = card.id;
    startTransition(() => set_dimmed(card.id));
  };

  const end_drag = () => {
    dragged.current = undefined;
    startTransition(() => set_dimmed(undefined));
    drop.current = undefined;
    if (line_frame.current !== undefined) cancelAnimationFrame(line_frame.current);
    line_frame.current = undefined;
    drop_line.current?.classList.remove("shown");
    set_drag_open(undefined);
    geometry.end();
    preload.drag_ended();
  };

  useLayoutEffect(() => geometry.columns_moved(), [drag_open]);

  const on_drag_over = (event: DragEvent, column: string) => {
    if (!dragged.current) return;
    event.preventDefault();
    event.dataTransfer.dropEffect = "move";
    if (collapsed.has(column) && drag_open !== column) {
      set_drag_open(column);
      return;
    }
    const spot = geometry.spot(column, event.currentTarget as HTMLElement, event.clientY, dragged.current);
    if (!spot) return;
    if (drop.current?.column === column && drop.current.before === spot.before) return;
    drop.current = { column, before: spot.before };
    show_drop_line(spot.line);
  };

  /**
   * Puts the drop line there at the next frame: a burst of dragover events moves it once. It moves
   * by a transform and shows by its visibility, so the page is not laid out again for it.
   */
  const show_drop_line = (line: DropSpot["line"]) => {
    if (line_frame.current !== undefined) cancelAnimationFrame(line_frame.current);
    line_frame.current = requestAnimationFrame(() => {
      line_frame.current = undefined;
      const element = drop_line.current;
      if (!element) return;
      const width = `${line.width}px`;
      if (element.style.width !== width) element.style.width = width;
      element.style.transform = `translate(${line.left}px, ${line.top}px)`;
      element.classList.add("shown");
    });
  };

  const on_drop = (event: DragEvent, column: string) => {
    const card_id = event.dataTransfer.getData(CARD_TYPE) || dragged.current;
    const target = drop.current?.column === column ? drop_place(event, column, drop.current.before) : null;
    end_drag();
    if (!card_id) return;
    event.preventDefault();
    const from = column_of(card_id);
    const moving = from === column ? [card_id] : cards_to_move(selection, card_id, ids_of(from));
    void move_cards(moving, column, target);
  };

  /**
   * The card a drop goes before: where the drop itself is. On a busy page the last dragover can be
   * a move or more behind the pointer, and its place is kept only when the drop's cannot be read.
   */
  const drop_place = (event: DragEvent, column: string, last_over: string | null) =>
    geometry.spot(column, event.currentTarget as HTMLElement, event.clientY, dragged.current)?.before ?? last_over;

  const hover = (column: string, entering: boolean) => {
    clearTimeout(hover_timer.current);
    if (!entering) {
      if (hover_open === column) set_hover_open(undefined);
      return;
    }
    const opens = counts[column] > 0 || (column === "done" && archived_count > 0);
    if (collapsed.has(column) && opens) hover_timer.current = setTimeout(() => set_hover_open(column), HOVER_OPEN_DELAY_MS);
  };
  useEffect(
    () => () => {
      clearTimeout(hover_timer.current);
      geometry.end();
    },
    [],
  );

  // Tiles are memoised; they get handlers that stay the same and call the latest closures.
  const latest = useRef({ on_click, on_key, on_focus, on_drag_start, end_drag, open: handlers.open_for_editing });
  latest.current = { on_click, on_key, on_focus, on_drag_start, end_drag, open: handlers.open_for_editing };
  const [tile_handlers] = useState(() => ({
    on_click: (event: MouseEvent, card: Task) => latest.current.on_click(event, card),
    on_key: (event: KeyboardEvent, card: Task) => latest.current.on_key(event, card),
    on_focus: (card: Task) => latest.current.on_focus(card),
    on_drag_start: (event: DragEvent, card: Task) => latest.current.on_drag_start(event, card),
    on_drag_end: () => latest.current.end_drag(),
    on_double_click: (card: Task) => latest.current.open(card.id),
  }));

  const settle_key = `${[...collapsed].join(",")}|${hover_open ?? ""}|${drag_open ?? ""}`;

  return (
    <TickerContext.Provider value={ticker}>
      <SightContext.Provider value={sight}>
      <ReadyMarksContext.Provider value={ready_marks}>
      <TileSizesContext.Provider value={sizes}>
      <div className="board-columns" ref={strip} onDragEnd={end_drag} onScroll={() => geometry.scrolled()} onPointerOver={preload.soon}>
        {order.map((column) => {
          const cards = by_column.get(column) ?? [];
          const is_folded = folded.has(column);
          const custom_column = is_custom_column(column);
          // A card's own marks go only to its column's tiles, so the other columns stay as drawn.
          const own = (card_id: string | undefined) => (card_id !== undefined && cards.some((card) => card.id === card_id) ? card_id : undefined);
          return (
            <section
              key={column}
              className={`column${is_folded ? " collapsed" : ""}${collapsed.has(column) && !is_folded ? " opened" : ""}`}
              data-column={column}
              onDragOver={(event) => on_drag_over(event, column)}
              onDrop={(event) => on_drop(event, column)}
              onMouseEnter={() => hover(column, true)}
              onMouseLeave={() => hover(column, false)}
            >
              <header className="column-head">
                <span className="column-label">{column_label(column, custom)}</span>
                <span className="column-count">{cards.length}</span>
                {column === "done" && !is_folded && archived_count > 0 && (
                  <button
                    type="button"
                    className={`column-archived${show_archived ? " on" : ""}`}
                    title={`${show_archived ? "Hide" : "Show"} ${plural(archived_count, "archived card")}`}
                    onClick={() => set_show_archived((shown) => !shown)}
                  >
                    +{archived_count}
                  </button>
                )}
                {column === "done" && !is_folded && finished.length > 0 && handlers.archive && (
                  <button
                    type="button"
                    className="column-archive"
                    title={`Take ${plural(finished.length, "finished card")} out of Done. Unarchive is on the card's Terminal tab.`}
                    onClick={() => handlers.archive!(finished.map((card) => card.id))}
                  >
                    Archive
                  </button>
                )}
              </header>
              <div className="column-list">
                <ColumnCards
                  cards={cards}
                  runs={runs.get(column) ?? []}
                  live={live}
                  running={running}
                  trusted={props.trusted}
                  first_repo_path={first_repo_path}
                  several_repos={project.repos.length > 1}
                  custom_column={custom_column}
                  actions={project.actions ?? NO_ACTIONS}
                  selected={selection.selected}
                  rest={selection.rest}
                  lit={lit}
                  dragging={own(dimmed)}
                  press_again={own(pending?.card)}
                  tabbable={own(tabbable)}
                  folded={is_folded}
                  slots={props.slots ?? NO_SLOTS}
                  handlers={tile_handlers}
                />
              </div>
              {column === "backlog" && !is_folded && (
                <button type="button" className="column-new" onClick={handlers.new_card}>
                  <Plus className="mark" aria-hidden /> New task
                </button>
              )}
            </section>
          );
        })}
        <div className="drop-line" ref={drop_line} />
        <Cables strip={strip} links={links} settle_key={settle_key} />
      </div>
      </TileSizesContext.Provider>
      </ReadyMarksContext.Provider>
      </SightContext.Provider>
    </TickerContext.Provider>
  );
}
