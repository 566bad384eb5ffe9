/**
 * A Markdown step that marks the cards a text names: each mention becomes a span carrying
 * the card's id (`data-card`), which the Markdown view draws as the card's badge. Code
 * blocks and links keep their text; an inline code span that is a card's whole id or title
 * is a mention too.
 */

import type { Nodes, Parent, PhrasingContent, Root } from "mdast";
import { card_mentions, card_named, type CardNames } from "./card-mentions";

/** The attribute that carries the id of the card a span mentions. */
export const CARD_ATTRIBUTE = "data-card";

const LEFT_AS_WRITTEN = new Set(["code", "link", "linkReference", "definition", "html"]);

function mention(card: string, text: string): PhrasingContent {
  const node = {
    type: "cardMention",
    children: [{ type: "text", value: text }],
    data: { hName: "span", hProperties: { dataCard: card } },
  };
  return node as unknown as PhrasingContent;
}

function marked(node: Nodes, cards: CardNames): Nodes[] {
  if (node.type === "text") {
    return card_mentions(node.value, cards).map((piece) => (piece.card === undefined ? { type: "text", value: piece.text } : mention(piece.card, piece.text)));
  }
  if (node.type === "inlineCode") {
    const card = card_named(node.value, cards);
    return [card === undefined ? node : mention(card, node.value)];
  }
  if ("children" in node && !LEFT_AS_WRITTEN.has(node.type)) mark_children(node, cards);
  return [node];
}

function mark_children(parent: Parent, cards: CardNames): void {
  parent.children = parent.children.flatMap((child) => marked(child, cards)) as Parent["children"];
}

/** The step for react-markdown's `remarkPlugins`. */
export function card_mention_plugin(cards: CardNames) {
  return () => (tree: Root) => {
    if (cards.size > 0) mark_children(tree, cards);
  };
}
