import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { card_mentions, type CardNames } from "../../src/ui/card-mentions";
import { MarkdownView } from "../../src/ui/MarkdownView";

const CARDS: CardNames = new Map([
  ["c0000001", { title: "Fix the login form", column: "Review" }],
  ["c0000002", { title: "Old idea", column: "Backlog" }],
  ["c0000003", { title: "Fix the login", column: "Ready" }],
  ["c0000004", { title: "Use (a+b)*? here", column: "Ready" }],
]);

describe("card_mentions", () => {
  it.each([
    { what: "an id of the board", text: "c0000001 is done", pieces: [{ text: "c0000001", card: "c0000001" }, { text: " is done" }] },
    { what: "two ids in a row", text: "c0000001, c0000002", pieces: [{ text: "c0000001", card: "c0000001" }, { text: ", " }, { text: "c0000002", card: "c0000002" }] },
    { what: "an id not on the board", text: "c0000009 and deadbeef", pieces: [{ text: "c0000009 and deadbeef" }] },
    { what: "an id inside a longer word", text: "xc0000001 c00000012 c0000001a", pieces: [{ text: "xc0000001 c00000012 c0000001a" }] },
    { what: "a title in straight quotes", text: 'Moved "Fix the login form" on.', pieces: [{ text: "Moved " }, { text: "Fix the login form", card: "c0000001" }, { text: " on." }] },
    { what: "a title in curly quotes", text: "“Old idea”", pieces: [{ text: "Old idea", card: "c0000002" }] },
    { what: "a title in curly single quotes", text: "see ‘Old idea’", pieces: [{ text: "see " }, { text: "Old idea", card: "c0000002" }] },
    { what: "the shorter of two titles that start alike", text: '"Fix the login"', pieces: [{ text: "Fix the login", card: "c0000003" }] },
    { what: "a title with pattern characters", text: '"Use (a+b)*? here"', pieces: [{ text: "Use (a+b)*? here", card: "c0000004" }] },
    { what: "a title without quotes", text: "Fix the login form is done", pieces: [{ text: "Fix the login form is done" }] },
    { what: "a title in another case", text: '"fix the login form"', pieces: [{ text: '"fix the login form"' }] },
    { what: "a title with more inside the quotes", text: '"Fix the login form now"', pieces: [{ text: '"Fix the login form now"' }] },
    { what: "quotes that do not pair", text: '"Old idea” and “Old idea"', pieces: [{ text: '"Old idea” and “Old idea"' }] },
    { what: "an empty text", text: "", pieces: [{ text: "" }] },
  ])("$what", ({ text, pieces }) => {
    expect(card_mentions(text, CARDS)).toEqual(pieces);
  });

  it("finds nothing without cards", () => {
    expect(card_mentions("c0000001", new Map())).toEqual([{ text: "c0000001" }]);
  });
});

describe("Markdown with cards", () => {
  const draw = (text: string, cards?: CardNames, open_card?: (card: string) => void) =>
    renderToStaticMarkup(createElement(MarkdownView, { text, open_link: () => undefined, cards, open_card }));
  const badge = (text: string, title: string, disabled = false) =>
    `<button type="button" class="card-badge" title="${title}"${disabled ? ' disabled=""' : ""}>${text}</button>`;

  it("draws the cards prose and inline code name as badges, and leaves links and code blocks as written", () => {
    const text = ['Moved c0000001 and "Old idea"; see `c0000003`, `c0000003 soon` and [c0000001](https://example.com/c0000001).', "", "```", "c0000001", "```"].join("\n");
    const html = draw(text, CARDS, () => undefined);
    expect(html).toContain(
      `<p>Moved ${badge("c0000001", "Fix the login form · Review")} and ${badge("Old idea", "Old idea · Backlog")}; see ${badge("c0000003", "Fix the login · Ready")}, <code>c0000003 soon</code> and <a href="https://example.com/c0000001" title="https://example.com/c0000001" rel="noreferrer">c0000001</a>.</p>`,
    );
    expect(html).toContain("<pre><code>c0000001\n</code></pre>");
  });

  it("draws badges inside emphasis, lists and tables", () => {
    const html = draw("- **c0000002** first\n\n| card |\n|---|\n| c0000002 |", CARDS, () => undefined);
    expect(html.split(badge("c0000002", "Old idea · Backlog")).length - 1).toBe(2);
  });

  it("draws plain text without cards, and badges that cannot open without an opener", () => {
    expect(draw("c0000001", undefined)).toBe("<div><p>c0000001</p></div>");
    expect(draw("c0000001", CARDS)).toBe(`<div><p>${badge("c0000001", "Fix the login form · Review", true)}</p></div>`);
  });
});
