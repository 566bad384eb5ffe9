/** Card ports: each card of a board, and the board itself, holds one port of a fixed range. */

import type { Board } from "../../store/board-types";
import { FIRST_PORT, LAST_PORT } from "./limits";

/** The lowest port of the range that no card of the board and not the board itself holds. */
export function next_free_port(board: Board): number {
  const held = new Set<unknown>([board.port, ...board.tasks.map((card) => card.port)]);
  for (let port = FIRST_PORT; port <= LAST_PORT; port++) {
    if (!held.has(port)) return port;
  }
  throw new Error(`Every port from ${FIRST_PORT} to ${LAST_PORT} is held on this board.`);
}
