/**
 * Session names of card agents: "varnok-" and the card id. Only a name of exactly that form is a
 * card session; any other name ("varnok-actions", the project command windows' session, included)
 * is never counted, listed as a card's, or used to find files of a card.
 */

import { is_card_id } from "../card-ids";

const PREFIX = "varnok-";

/** A one-shot agent turn that runs for a card (a prompt action). */
export interface Turn {
  card: string;
  action: string;
}

export function card_session_name(card_id: string): string {
  return PREFIX + card_id;
}

export function card_id_of_session(name: string): string | undefined {
  if (!name.startsWith(PREFIX)) return undefined;
  const id = name.slice(PREFIX.length);
  return is_card_id(id) ? id : undefined;
}

export function card_sessions(sessions: Iterable<string>): string[] {
  return [...sessions].filter((name) => card_id_of_session(name) !== undefined);
}

/**
 * How many agents run: the machine's count of agent slots in use when it gives one, else this
 * app's card sessions; plus the one-shot turns.
 */
export function running_count(sessions: Iterable<string>, turns: readonly Turn[], machine_count: number | null): number {
  return (machine_count ?? card_sessions(sessions).length) + turns.length;
}
