/** Reading and writing the boards: the open project's as the window holds it, any other one through its file. */

import type { Board, Task } from "../../../store/board-types";
import type { StateRoot } from "../../../store/root";
import type { CardPatch } from "../board-edits";
import type { ProjectSession } from "./project-session";

/** Every call names its project: there is no current project. */
export interface BoardAccess {
  readonly root: StateRoot;
  /** The open project's session, or none. */
  open_session(): ProjectSession | undefined;
  /** The session of that project when it is the open one. */
  session_of(project_id: string): ProjectSession | undefined;
  /** Makes the board the open project's latest at once and saves it; a failed save takes it back and rejects. */
  set_board(session: ProjectSession, board: Board): Promise<void>;
  /** The latest board when the project is open, else the board as stored. */
  board_of(project_id: string): Promise<Board>;
  /** Changes a project's board from its latest version; answers the board written. */
  change_board(project_id: string, change: (board: Board) => Board): Promise<Board>;
  /** Replaces a card's fields on its project's latest board and saves it. */
  patch_card_in(project_id: string, card_id: string, fields: CardPatch): Promise<Board>;
  /** The card as its project's latest board holds it now. */
  card_in(project_id: string, card_id: string): Promise<Task | undefined>;
}
