/** The error strip: one line per failure, each with the card it concerns, short and free of repeats. */

import { MOST_ERROR_LINES } from "./limits";

export interface ErrorLine {
  id: number;
  text: string;
  /** The id of the card the failure concerns, of any project. */
  task?: string;
  /** That card's title when the line was added, if the card was on the open board. */
  card?: string;
}

/** The lines, oldest first, and the counter their ids come from. */
export interface ErrorList {
  lines: ErrorLine[];
  counter: number;
}

const PROPOSAL_ERROR = "Could not apply the assistant's proposal:";

export function no_errors(): ErrorList {
  return { lines: [], counter: 0 };
}

/**
 * The list with the failure added. Every report takes an id, even one that is not shown: an empty
 * text, or a text already shown for the same card (or, both without a card, already shown at all).
 */
export function report_error(
  list: ErrorList,
  text: string,
  card_id: string | undefined,
  title_of: (card_id: string) => string | undefined,
): ErrorList {
  const counter = list.counter + 1;
  const repeated = list.lines.some((line) => line.text === text && line.task === card_id);
  if (text === "" || repeated) return { lines: list.lines, counter };
  const title = card_id === undefined ? undefined : title_of(card_id);
  const line: ErrorLine = { id: counter, text, ...(card_id !== undefined ? { task: card_id } : {}), ...(title !== undefined ? { card: title } : {}) };
  return { lines: [...list.lines, line].slice(-MOST_ERROR_LINES), counter };
}

function without(list: ErrorList, drop: (line: ErrorLine) => boolean): ErrorList {
  return { lines: list.lines.filter((line) => !drop(line)), counter: list.counter };
}

export function dismiss_error(list: ErrorList, id: number): ErrorList {
  return without(list, (line) => line.id === id);
}

export function clear_card_errors(list: ErrorList, card_id: string): ErrorList {
  return without(list, (line) => line.task === card_id);
}

export function clear_proposal_errors(list: ErrorList): ErrorList {
  return without(list, (line) => line.text.startsWith(PROPOSAL_ERROR));
}

export function clear_errors(list: ErrorList): ErrorList {
  return without(list, () => true);
}
