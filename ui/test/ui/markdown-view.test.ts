import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { MarkdownView } from "../../src/ui/MarkdownView";

const draw = (text: string) => renderToStaticMarkup(createElement(MarkdownView, { text, open_link: () => undefined }));

describe("links in Markdown an agent wrote", () => {
  it.each([
    {
      what: "text naming another address",
      text: "[https://example.com/pull/7](https://elsewhere.example/login)",
      drawn: '<a href="https://elsewhere.example/login" title="https://elsewhere.example/login" rel="noreferrer">https://example.com/pull/7</a>',
    },
    {
      what: "a mail address behind a word",
      text: "[docs](mailto:someone@elsewhere.example?subject=x)",
      drawn: '<a href="mailto:someone@elsewhere.example?subject=x" title="mailto:someone@elsewhere.example?subject=x" rel="noreferrer">docs</a>',
    },
    { what: "an address written out", text: "<https://example.com>", drawn: '<a href="https://example.com" title="https://example.com" rel="noreferrer">https://example.com</a>' },
    { what: "an address nothing may open", text: "[run](file:///etc/passwd)", drawn: '<span class="md-link">run</span>' },
  ])("$what: the address it opens shows on hover", ({ text, drawn }) => {
    expect(draw(text)).toContain(drawn);
  });
});
