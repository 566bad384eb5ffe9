import { Plus } from "lucide-react";
import { useEffect, useMemo, useRef, type ReactNode } from "react";
import { open_url } from "../../../bridge/opener";
import { failure_text } from "../../../bridge/transport";
import { card_scratch_dir } from "../../../store/paths";
import { accelerator_symbols } from "../../../ui/key-hints";
import { useController, useControllerPart } from "../../../ui/controller";
import type { Task } from "../../../store/board-types";
import { BoardColumns, type BoardHandlers } from "../BoardColumns";
import type { BoardController } from "../controller/board-controller";
import type { ProjectLive } from "../live/live-store";
import { select_only, set_selection } from "../selection";
import { file_card, type TaskFields } from "../filing/file-card";
import { save_card_edits } from "../filing/save-card-edits";
import { CardEditor } from "../form/CardEditor";
import type { WaitReference } from "../form/CardWaitPicker";
import { archive_done_cards } from "../cleanup/archive";
import { remove_card_repo } from "../cleanup/remove-repo";
import { move_card } from "../moves/move-card";
import { has_run } from "../waits";
import { board_columns } from "../columns";
import { BoardHead } from "./BoardHead";
import type { BoardView } from "./board-view";
import type { TileSlots } from "./CardTile";
import { Divider } from "./Divider";
import { filtered_board, is_searching } from "./filter";
import { board_pane_bounds, board_pane_floor } from "./layout";
import { DEFAULT_BOARD_WIDTH } from "./limits";
import { NewTaskSheet } from "./NewTaskSheet";

export interface BoardFrameProps {
  board: BoardController;
  view: BoardView;
  /** The folders Claude Code trusts; undefined while unread. */
  trusted: ReadonlySet<string> | undefined;
  branches: Readonly<Record<string, readonly string[]>>;
  billed: boolean;
  /** Places in the tiles that the merge and landing parts fill. */
  slots?: TileSlots;
  /** The project's own action buttons, after "New task". */
  project_actions?: ReactNode;
  /** The project's params form and live run, under the project row. */
  project_run?: ReactNode;
  /** Card id → the action running on it by hand or on arrival (turns are known from the machine). */
  running_actions?: Readonly<Record<string, string>>;
  /** Opens the project's configuration sheet. */
  configure?: () => void;
  /** The card pane in the split's right part, given how to draw a card's editor for its Task tab. */
  card_pane: (editor: (part: EditorPart) => ReactNode) => ReactNode;
  /** Turns the card pane to its Task tab: a card opened for editing shows its editor. */
  show_task_tab?: () => void;
}

/** What the card pane gives the editor of its Task tab: the card, and where the editor reports its state. */
export interface EditorPart {
  card: Task;
  report(ready: boolean, save: () => Promise<void>): void;
}

const NO_RECORDS: ProjectLive = {};

const open_link = (href: string) => void open_url(href).catch(() => undefined);

/**
 * The open project's board view: the new-task sheet over it, and the split row of the board pane
 * (head, "New task" row, columns), the divider and the card pane.
 */
export function BoardFrame(props: BoardFrameProps) {
  const b = props.board;
  const { view } = props;
  const { project, board, selected, rest, cap } = useControllerPart(b, (state) => ({
    project: state.project,
    board: state.board,
    selected: state.selected,
    rest: state.rest,
    cap: state.cap,
  }));
  // Records of other projects come and go without this board drawing again.
  const live = useControllerPart(b.live, (state) => ({ records: project ? b.live.project(project.id) : NO_RECORDS, running: state.running, turns: state.turns }));
  const { filter, sheet, referenced } = useController(view);
  const row = useRef<HTMLDivElement>(null);
  const pane = useRef<HTMLDivElement>(null);
  // The width under a dragged divider; the pane takes it directly, without a redraw.
  const dragged = useRef<number | undefined>(undefined);
  useEffect(() => view.follow(), [view]);

  const shown = useMemo(() => filtered_board(board, filter), [board, filter]);
  const running_actions = props.running_actions;
  const running = useMemo(
    () => ({ ...Object.fromEntries(live.turns.map((turn) => [turn.card, turn.action])), ...running_actions }),
    [live.turns, running_actions],
  );
  if (!project) return null;
  const records = live.records;
  const slots_free = live.running < cap;
  const session_id = project.id;
  const scratch_of = (card: string) => () => card_scratch_dir(b.root, { project: session_id, card });
  const floor = board_pane_floor(board_columns(project.columns ?? [], board.tasks).length);

  const handlers: BoardHandlers = {
    select_only: (id) => void select_only(b, id),
    set_selection: (primary, others) => void set_selection(b, primary, others),
    reference: (id) => view.reference(id),
    open_for_editing: (id) => {
      view.close_sheet();
      // Selecting shows the card's own default tab at once; the Task tab replaces it.
      void select_only(b, id);
      props.show_task_tab?.();
    },
    move: (id, column, place) => move_card(b, id, column, "you", place),
    report_error: (text, card) => b.chrome.report_error(text, card),
    new_card: () => view.open_sheet(),
    archive: () => void archive_done_cards(b).catch((error) => b.chrome.report_error(`Could not archive: ${failure_text(error)}`)),
  };

  const reference: WaitReference = {
    card: referenced,
    onTaken: () => view.reference_taken(),
    onFocus: (focused) => view.set_picker_focus(focused),
  };

  const file = async (id: string, fields: TaskFields, start: boolean) => {
    let filed = false;
    try {
      await file_card(b, id, fields, start, () => (filed = true));
    } catch (error) {
      b.chrome.report_error(filed ? `Could not start: ${failure_text(error)}` : `Could not add the card: ${failure_text(error)}`, filed ? id : undefined);
    }
  };

  const save_width = (width: number | undefined) => {
    const session = b.open_session();
    if (!session) return;
    b.change_board(session.id, ({ boardWidth: _old, ...kept }) => (width === undefined ? kept : { ...kept, boardWidth: width })).catch(() => undefined);
  };

  const width = dragged.current ?? board.boardWidth;
  const pane_style = width !== undefined ? { width, flex: `0 0 ${width}px` } : { width: DEFAULT_BOARD_WIDTH, flex: `0 1 ${DEFAULT_BOARD_WIDTH}px` };
  const editor = ({ card, report }: EditorPart) => (
    <CardEditor
      key={`${card.id}:${has_run(card)}`}
      card={card}
      project={project}
      cards={board.tasks}
      branches={props.branches}
      preferred={b.chrome.preferred_agent()}
      billed={props.billed}
      scratch={scratch_of(card.id)}
      reference={reference}
      open_link={open_link}
      save={(id, fields) => save_card_edits(b, id, fields)}
      report_error={(text, id) => b.chrome.report_error(text, id)}
      drop_repo={(repo) => remove_card_repo(b, card, repo)}
      on_status={(status) => report(status.ready, status.flush)}
    />
  );

  return (
    <>
      {sheet && (
        <NewTaskSheet
          key={sheet}
          id={sheet}
          project={project}
          cards={board.tasks}
          branches={props.branches}
          slots_free={slots_free}
          preferred={b.chrome.preferred_agent()}
          scratch={scratch_of(sheet)}
          reference={reference}
          open_link={open_link}
          save={(fields, start) => void file(sheet, fields, start)}
          close={() => view.close_sheet()}
        />
      )}
      <div className="split" ref={row}>
        <div className="board-pane" ref={pane} style={{ ...pane_style, ...board_pane_bounds(floor) }}>
          <BoardHead
            project={project}
            board={board}
            filter={filter}
            set_query={(query) => view.set_query(query)}
            toggle_repo={(repo) => view.toggle_repo(repo)}
            search_field={(field) => view.set_search_field(field)}
            configure={props.configure}
          />
          <div className="project-actions">
            <button type="button" className="new-task" onClick={() => view.open_sheet()}>
              <Plus className="mark" aria-hidden /> New task <span className="key-hint">{accelerator_symbols("CmdOrCtrl+N")}</span>
            </button>
            {props.project_actions}
          </div>
          {props.project_run}
          <BoardColumns
            project={project}
            board={shown}
            all={board.tasks}
            searching={is_searching(filter.query)}
            live={records}
            running={running}
            trusted={props.trusted}
            selection={{ selected, rest }}
            slots_free={slots_free}
            slots={props.slots}
            handlers={handlers}
          />
        </div>
        <Divider row={row} pane={pane} width={board.boardWidth} floor={floor} dragging={(next) => (dragged.current = next)} save={save_width} />
        {props.card_pane(editor)}
      </div>
    </>
  );
}
