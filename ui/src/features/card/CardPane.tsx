import "./card.css";
import type { Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import { useController } from "../../ui/controller";
import type { BoardController, LiveTaskState } from "../board";
import type { CardPaneController } from "./card-pane-controller";
import { CardPaneHead } from "./CardPaneHead";
import { settle_stamp } from "./pane-head";
import { pane_alone, type CardPaneOperations, type CardPaneParts } from "./pane-parts";
import { shown_tab } from "./pane-tabs";
import { TerminalTab } from "./TerminalTab";

export interface CardPaneProps {
  board: BoardController;
  pane: CardPaneController;
  /** The folders Claude Code trusts; undefined until read. */
  trusted: ReadonlySet<string> | undefined;
  /** The person's initials, for review comments. */
  initials: string;
  parts?: CardPaneParts;
  operations?: CardPaneOperations;
}

const NO_CARD = "No task selected.";

function has_landed(card: Task): boolean {
  return Object.keys(card.landedByRepo ?? {}).length > 0;
}

function FilesTab({ props, rebases, project, card, live }: { props: CardPaneProps; rebases: number; project: Project; card: Task | undefined; live: LiveTaskState }) {
  if (!card) return <p className="pane-placeholder">{NO_CARD}</p>;
  if (!card.started && !has_landed(card)) {
    return <p className="pane-placeholder">No diff is available. The worktrees were removed before a merge was recorded.</p>;
  }
  return (
    <>
      {props.parts?.files?.({
        card,
        project,
        live,
        initials: props.initials,
        settle_stamp: settle_stamp(live, rebases),
        edit_buffers: props.pane.edit_buffers,
        note_reviewed: (work) => props.pane.note_reviewed(project.id, card.id, work),
      })}
    </>
  );
}

/** The selected card: its head with title and buttons, and the Task, Files and Terminal tabs. */
export function CardPane(props: CardPaneProps) {
  const { board, pane, parts = {} } = props;
  const snapshot = useController(board);
  const live_all = useController(board.live);
  const state = useController(pane);
  const project = snapshot.project;
  const card = snapshot.board.tasks.find((known) => known.id === snapshot.selected);
  const live = (project && card && live_all.records[project.id]?.[card.id]) || {};
  const tab = shown_tab(state.tab, card);
  const operations = props.operations ?? pane_alone();

  const body = () => {
    if (!project) return null;
    if (tab === "task") {
      if (!card) return <p className="pane-placeholder">{NO_CARD}</p>;
      return parts.editor?.({ card, project, report: (complete, save) => pane.report_editor(complete, save) });
    }
    if (tab === "files") return <FilesTab props={props} rebases={snapshot.settle_stamp} project={project} card={card} live={live} />;
    return <TerminalTab board={board} pane={pane} pane_state={state} project={project} board_state={snapshot.board} card={card} live={live} trusted={props.trusted} />;
  };

  return (
    <section className="review-pane">
      <CardPaneHead board={board} pane={pane} pane_state={state} project={project} card={card} live={live} parts={parts} operations={operations} />
      <div className={`pane-body pane-${tab}`}>{body()}</div>
    </section>
  );
}
