/** The board's and the project's own operations, as applying a proposal uses them on the open project. */

import type { Task } from "../../store/board-types";
import type { Project } from "../../store/projects";
import {
  move_card,
  reorder_card,
  set_max_concurrent,
  update_card_fields,
  type BoardState,
  type CardMoving,
  type FieldChanges,
  type Selection,
  type StartCap,
  type WithStore,
} from "../board";
import type { ApplyWorld } from "./apply-proposal";

/** What the window lends applying beyond the board: operations other features own. */
export interface ApplyLoans {
  reset_card(card: Task): Promise<void>;
  /** The warning shown before a reset of the card. */
  reset_consequence(card: Task): string;
  check_repo_path: ApplyWorld["check_repo_path"];
  /** Stores a changed project record the window's way (an open configuration sheet closes). */
  save_project(project: Project): Promise<void>;
}

export function board_apply_world(b: CardMoving & BoardState & Selection & StartCap & WithStore, loans: ApplyLoans): ApplyWorld {
  const session = () => {
    const open = b.open_session();
    if (!open) throw new Error("No project is open.");
    return open;
  };
  return {
    project: () => b.open_session()?.project,
    board: () => b.open_session()?.board ?? b.snapshot().board,
    move_card: (card, column) => move_card(b, card, column, "assistant"),
    reorder_card: (card, before) => reorder_card(b, session(), card, before, "assistant"),
    update_card_fields: (project, card, fields) => update_card_fields(b, project, card, fields as FieldChanges, "assistant"),
    reset_card: (card) => loans.reset_card(card),
    delete_backlog_card: async (card_id) => {
      const open = session();
      await b.change_board(open.id, (board) => {
        const { selected, ...rest } = board;
        const tasks = board.tasks.filter((card) => card.id !== card_id);
        return selected === card_id ? { ...rest, tasks } : { ...board, tasks };
      });
      const { selected } = b.snapshot();
      b.set_selection_state(selected === card_id ? undefined : selected, []);
    },
    save_project: (project) => loans.save_project(project),
    set_max_concurrent: (n) => set_max_concurrent(b, n),
    check_repo_path: (path) => loans.check_repo_path(path),
  };
}
