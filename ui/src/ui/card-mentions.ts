/**
 * Where a text names cards of a board: an id standing as a word of its own, or a title given
 * exactly, between double quotes (straight or curly) or curly single quotes.
 */

export interface CardName {
  title: string;
  /** The label of the card's column. */
  column: string;
}

/** The cards a text may name, by id. */
export type CardNames = ReadonlyMap<string, CardName>;

/** A piece of the text: plain, or a mention of the card `card`, its quotes left out. */
export type MentionPiece = { text: string; card?: undefined } | { text: string; card: string };

const CARD_ID = "\\b[0-9a-f]{8}\\b";
const QUOTES: readonly [string, string][] = [
  ['"', '"'],
  ["“", "”"],
  ["‘", "’"],
];

const escaped = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

interface Finder {
  pattern: RegExp;
  card_of_title: ReadonlyMap<string, string>;
}

const finders = new WeakMap<CardNames, Finder>();

/** One pattern for every mention of these cards; the longest title wins where titles overlap. */
function finder(cards: CardNames): Finder {
  const known = finders.get(cards);
  if (known) return known;
  const card_of_title = new Map<string, string>();
  for (const [id, card] of cards) if (card.title !== "" && !card_of_title.has(card.title)) card_of_title.set(card.title, id);
  const titles = [...card_of_title.keys()].sort((a, b) => b.length - a.length).map(escaped).join("|");
  const quoted = titles === "" ? [] : QUOTES.map(([open, close]) => `${open}(${titles})${close}`);
  const made = { pattern: new RegExp([`(${CARD_ID})`, ...quoted].join("|"), "g"), card_of_title };
  finders.set(cards, made);
  return made;
}

/** The card a whole text names: its id, or its exact title. */
export function card_named(text: string, cards: CardNames): string | undefined {
  if (cards.has(text)) return text;
  return finder(cards).card_of_title.get(text);
}

/** The text cut into plain pieces and card mentions; a text that names no card is one plain piece. */
export function card_mentions(text: string, cards: CardNames): MentionPiece[] {
  if (cards.size === 0) return [{ text }];
  const { pattern, card_of_title } = finder(cards);
  const pieces: MentionPiece[] = [];
  let plain_from = 0;
  for (const match of text.matchAll(pattern)) {
    const [id, ...titles] = match.slice(1);
    const title = titles.find((one) => one !== undefined);
    const card = id !== undefined ? (cards.has(id) ? id : undefined) : card_of_title.get(title!);
    if (card === undefined) continue;
    if (match.index > plain_from) pieces.push({ text: text.slice(plain_from, match.index) });
    pieces.push({ text: id ?? title!, card });
    plain_from = match.index + match[0].length;
  }
  if (plain_from < text.length || pieces.length === 0) pieces.push({ text: text.slice(plain_from) });
  return pieces;
}
