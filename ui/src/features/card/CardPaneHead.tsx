import { useRef } from "react";
import { failure_text } from "../../bridge/transport";
import { useDismiss } from "../../ui/use-dismiss";
import type { Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import { move_card, now_iso, type BoardController, type LiveTaskState } from "../board";
import type { CardPaneController, CardPaneState } from "./card-pane-controller";
import { branch_line, head_buttons, shows_button_row, type HeadButton } from "./pane-head";
import type { CardPaneOperations, CardPaneParts } from "./pane-parts";
import { offered_tabs, shown_tab, TAB_LABELS } from "./pane-tabs";

export interface CardPaneHeadProps {
  board: BoardController;
  pane: CardPaneController;
  pane_state: CardPaneState;
  project: Project | undefined;
  card: Task | undefined;
  live: LiveTaskState;
  parts: CardPaneParts;
  operations: CardPaneOperations;
}

function run_button(props: CardPaneHeadProps, project: Project, card: Task, button: HeadButton): Promise<unknown> {
  const { board, pane, operations } = props;
  switch (button.action) {
    case "rebase":
      return operations.rebase_card(project, card);
    case "branch":
      return operations.branch_and_check_out(project, card);
    case "start":
      return pane.save_editor_changes().then(() => move_card(board, card.id, "ready"));
    case "review":
      return move_card(board, card.id, "review");
    case "approve":
      // Waits for the review's trees when they are still being named.
      return Promise.resolve(pane.reviewed_work(project.id, card.id)).then((work) => move_card(board, card.id, "approved", "you", undefined, work));
    case "next":
      return move_card(board, card.id, button.column!);
    case "archive":
      return board.patch_card_in(project.id, card.id, { archivedAt: now_iso() });
  }
}

function ButtonRow(props: CardPaneHeadProps & { project: Project; card: Task }) {
  const { board, project, card, live, pane_state } = props;
  const facts = { custom: project.columns ?? [], cards: board.snapshot().board.tasks, live, editor_complete: pane_state.editor_complete };
  if (!shows_button_row(card, facts)) return null;
  const press = (button: HeadButton) =>
    run_button(props, project, card, button).catch((error) => board.chrome.report_error(failure_text(error), card.id));
  return (
    <div className="pane-buttons">
      {head_buttons(card, facts).map((button) => (
        <button key={button.label} type="button" disabled={button.disabled} title={button.title} onClick={() => void press(button)}>
          {button.label}
        </button>
      ))}
    </div>
  );
}

/** The card's title, its branch, its buttons, the tabs and the card menu. */
export function CardPaneHead(props: CardPaneHeadProps) {
  const { pane, pane_state, project, card, parts } = props;
  const tab = shown_tab(pane_state.tab, card);
  const menu = useRef<HTMLDivElement>(null);
  useDismiss(menu, pane_state.menu_open, () => pane.close_menu());
  return (
    <div className="pane-head">
      <div className="pane-title-row">
        <div className="pane-title">
          <h2>{card ? card.title : "No task selected"}</h2>
          {card ? branch_line(card) && <div className="pane-sub">{branch_line(card)}</div> : <div className="pane-sub">Pick a card to see its session</div>}
        </div>
        {card && project && (
          <div className="pane-menu" ref={menu}>
            <button type="button" className="pane-menu-button" title="What this card can be done to" onClick={() => pane.toggle_menu()}>
              ⋯
            </button>
            {pane_state.menu_open && parts.menu?.({ card, project, close: () => pane.close_menu() })}
          </div>
        )}
      </div>
      {card && project && parts.actions?.({ card, project })}
      {card && project && <ButtonRow {...props} project={project} card={card} />}
      <div className="pane-tabs" role="tablist">
        {offered_tabs(card).map((offered) => (
          <button key={offered} type="button" role="tab" className={offered === tab ? "on" : ""} onClick={() => pane.set_tab(offered)}>
            {TAB_LABELS[offered]}
          </button>
        ))}
      </div>
    </div>
  );
}
