import { describe, expect, it } from "vitest";
import { markdown_parts } from "../../src/ui/markdown-parts";

/**
 * The parts joined again without the fences a cut in a code block added: a part that ends with a
 * fence before a part that begins with one (the fixture's own blocks end with a blank line).
 */
function joined(parts: string[]): string {
  return parts
    .map((part, i) => {
      const closed = i < parts.length - 1 && part.endsWith("```\n") && parts[i + 1].startsWith("```");
      const reopened = i > 0 && parts[i - 1].endsWith("```\n") && part.startsWith("```");
      const head = reopened ? part.indexOf("\n") + 1 : 0;
      return part.slice(head, closed ? -"```\n".length : undefined);
    })
    .join("");
}

const fences = (part: string) => part.split("\n").filter((line) => line.startsWith("```")).length;

describe("markdown_parts", () => {
  it.each([
    { what: "a short text stays whole", text: "# Title\n\nSome *words*.", size: 100, parts: ["# Title\n\nSome *words*."] },
    {
      what: "paragraphs go together until the next would not fit, cut at the blank line between them",
      text: "one one\n\ntwo two\n\nthree three\n",
      size: 20,
      parts: ["one one\n\ntwo two\n\n", "three three\n"],
    },
    {
      what: "a paragraph longer than a part is cut at its line ends",
      text: "line one\nline two\nline three\n",
      size: 18,
      parts: ["line one\nline two\n", "line three\n"],
    },
    { what: "a line longer than a part is cut inside it", text: "abcdefghij", size: 4, parts: ["abcd", "efgh", "ij"] },
    { what: "a character is never cut in two", text: "ab😀cd", size: 3, parts: ["ab", "😀c", "d"] },
    {
      what: "a code block cut in two is closed at the cut and opened again after it",
      text: "```ts\nconst a = 1;\nconst b = 2;\n```\n",
      size: 26,
      parts: ["```ts\nconst a = 1;\n```\n", "```ts\nconst b = 2;\n```\n"],
    },
    {
      what: "blank lines inside a code block are not places to cut between blocks",
      text: "```\na\n\nb\n```\n\nafter\n",
      size: 16,
      parts: ["```\na\n\nb\n```\n\n", "after\n"],
    },
  ])("$what", ({ text, size, parts }) => {
    expect(markdown_parts(text, size)).toEqual(parts);
  });

  it("keeps a megabyte of mixed Markdown in bounded parts that say the whole text, every code block balanced", () => {
    const section = (i: number) =>
      `## Part ${i}\n\nSome prose with a [link](https://example.com/${i}) and \`code\`.\n\n` +
      "```python\n" + Array.from({ length: i % 50 === 0 ? 800 : 40 }, (_, k) => `value_${k} = ${i * k}\n`).join("") + "```\n\n" +
      `- item ${i}\n- another ${"x".repeat(i % 300)}\n\n`;
    let text = "";
    for (let i = 0; text.length < 1_000_000; i++) text += section(i);
    text += "y".repeat(50_000);
    const size = 8_000;
    const parts = markdown_parts(text, size);
    expect(parts.length).toBeGreaterThan(text.length / size);
    for (const part of parts) {
      expect(part.length).toBeLessThanOrEqual(size + 8);
      expect(fences(part) % 2).toBe(0);
    }
    expect(joined(parts)).toBe(text);
  });
});
