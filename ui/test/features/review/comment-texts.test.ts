import { describe, expect, it } from "vitest";
import { comment_block, round_text, send_now_text } from "../../../src/features/review/comment-texts";
import { next_round_number } from "../../../src/features/review/review-rounds";
import type { ReviewComment } from "../../../src/store/board-types";

const on_all: ReviewComment = { id: "a1", status: "open", replies: [], body: "Split this up." };
const on_line = (id: string, file: string, line: number | undefined, context: string): ReviewComment => ({
  id,
  status: "open",
  replies: [],
  repo: "api",
  file,
  changeKey: "",
  ...(line ? { line } : {}),
  context,
  body: `Fix ${id}.`,
});

describe("what comments say to the agent", () => {
  it("writes a comment's block with its place, quoted line and reply note", () => {
    expect(comment_block(on_line("b2", "src/x.ts", 12, "let x = 1;"))).toBe(
      "### b2 — api/src/x.ts:12\n\n```\nlet x = 1;\n```\n\nFix b2.\n\nReply with the reply tool, comment b2.",
    );
    expect(comment_block(on_line("b3", "y", undefined, "z"))).toMatch(/^### b3 — api\/y\n/);
    expect(comment_block(on_all)).toBe("### a1 — all the changes\n\nSplit this up.\n\nReply with the reply tool, comment a1.");
  });

  it("writes a round: head, comments on all the changes, the drift note, then each file's blocks in first-seen order", () => {
    const comments = [on_line("c1", "b.ts", 3, "b"), on_all, on_line("c2", "a.ts", 1, "a"), on_line("c3", "b.ts", 9, "bb")];
    const expected = [
      "# Review 4\n\nReply to every comment you act on, and to any you decide not to act on.\nReplies show up under the comment; they do not close it.\n\nWhen every comment has an answer, call the complete tool.\nA reply moves nothing. The round is finished once every comment is answered,\nwhether or not answering them changed any code.",
      comment_block(on_all),
      "Line numbers drift as you edit.\nThe quoted line above each comment identifies it.",
      comment_block(comments[0]),
      comment_block(comments[3]),
      comment_block(comments[2]),
    ].join("\n\n") + "\n";
    expect(round_text(comments, 4)).toBe(expected);
    expect(round_text([on_all], 1)).not.toContain("Line numbers drift");
  });

  it("sends one comment with the note that no complete call is due", () => {
    expect(send_now_text(on_all)).toBe(
      `A review comment on this task:\n\n${comment_block(on_all)}\n\nA reply moves nothing. This is one comment rather than a round of review,\nso there is no complete call to make.\n`,
    );
  });

  it("numbers the next round after the largest, ignoring foreign names", () => {
    const cases: [string[], number][] = [
      [[], 1],
      [["review-1.md", "review-3.md"], 4],
      [["review-12.md", "review-9.md"], 13],
      [["xreview-7.md", "review-7.md.bak", "review-.md", "review-x.md", "notes.md"], 1],
    ];
    for (const [names, next] of cases) expect(next_round_number(names), names.join(",")).toBe(next);
  });
});
