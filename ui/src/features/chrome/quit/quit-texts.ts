/** The texts of the quit question and of the tray while a quit waits on agents. */

import type { QuitPromptTexts } from "../../../ui/quit-prompt-texts";

export const QUIT_TEXTS: QuitPromptTexts = {
  title: "Quit Varnok",
  does: "quitting ends them",
  instead: "\u201cQuit when agents finish\u201d waits for them instead.",
  ok: "Quit now",
};

/** Where nothing shows the tray icon, its "Quit when agents finish" cannot be reached, so the question does not send the person there. */
export const QUIT_TEXTS_WITHOUT_TRAY: QuitPromptTexts = { ...QUIT_TEXTS, instead: undefined };

export const CANCEL = "Cancel";
/** What a working merge queue is called in the working list. */
export const MERGE_QUEUE_ITEM = "the merge queue";
const LONGEST_TITLE = 40;

/** A title of more than 40 characters is cut to 39 and an ellipsis. */
export function short_title(title: string): string {
  const chars = [...title];
  return chars.length > LONGEST_TITLE ? `${chars.slice(0, LONGEST_TITLE - 1).join("")}…` : title;
}

/** The first item, and how many follow it. */
function head(items: readonly string[]): { first: string; more: number } {
  return { first: short_title(items[0]), more: items.length - 1 };
}

export function still_working_line(items: readonly string[]): string {
  const { first, more } = head(items);
  return more === 0 ? `${first} is still working.` : `${first} and ${more} more are still working.`;
}

/** The tray's tooltip and first line while a quit waits. */
export function waiting_text(items: readonly string[]): string {
  const { first, more } = head(items);
  return more === 0 ? `Quit waits on ${first}` : `Quit waits on ${first} and ${more} more`;
}

/** This build hosts its agents itself, so every agent still running ends with it. */
export function working_question(texts: QuitPromptTexts, items: readonly string[]): string {
  return `${still_working_line(items)}\n\n${sentences(`Varnok runs its agents itself, so ${texts.does}.`, texts.instead)}`;
}

export function check_failure_question(texts: QuitPromptTexts, failure: string): string {
  return `Varnok could not check whether an agent is still working: ${failure}\n\n${sentences("Every agent this app is running ends here.", texts.instead)}`;
}

function sentences(...parts: (string | undefined)[]): string {
  return parts.filter((part) => part !== undefined).join(" ");
}
