/** Error lines for the values a save kept over another writer's changes to board.json. */

import type { BoardClash } from "../../../store/board-file-merge";
import type { Board } from "../../../store/board-types";
import type { BoardChrome } from "../core/board-chrome";

export interface ClashLine {
  text: string;
  card?: string;
}

/** One line per card, and one for the board around the cards, naming what both changed. */
export function clash_lines(clashes: readonly BoardClash[], board: Board): ClashLine[] {
  const keys_by_card = new Map<string | undefined, string[]>();
  for (const clash of clashes) keys_by_card.set(clash.card, [...(keys_by_card.get(clash.card) ?? []), clash.key || "the whole card"]);
  return [...keys_by_card].map(([card, keys]) => {
    const what = card === undefined ? "the board" : `“${board.tasks.find((task) => task.id === card)?.title ?? card}”`;
    const text = `Another program changed ${what} in board.json while this window did (${keys.join(", ")}): this window's version was kept.`;
    return card === undefined ? { text } : { text, card };
  });
}

/** Shows the lines; a card is named as the line's card only on the board the window shows. */
export function report_clashes(chrome: BoardChrome, open_board: boolean, clashes: readonly BoardClash[], board: Board): void {
  for (const line of clash_lines(clashes, board)) chrome.report_error(line.text, open_board ? line.card : undefined);
}
