import { readFile } from "node:fs/promises";
import { join } from "node:path";
import { afterAll, describe, expect, test } from "vitest";
import type { Page } from "playwright-core";
import type { ReviewComment, Task } from "../src/store/board-types";
import { expect_drawn } from "./drawn";
import { close_browser, open_page, type FakeBackend } from "./fake-backend";
import { CARD, git_handlers, PROJECT, write_review_card } from "./review-fixture";

afterAll(close_browser);

const comment = (id: string, fields: Partial<ReviewComment>): ReviewComment => ({
  id,
  status: "open",
  replies: [],
  repo: "api",
  file: "src/app.ts",
  changeKey: "",
  context: "",
  body: `Comment ${id}.`,
  ...fields,
});

async function open_review(draft: ReviewComment[] = []): Promise<FakeBackend> {
  const backend = await open_page("index.html", git_handlers(), (home) => write_review_card(home, draft).then(() => undefined));
  await backend.page.setViewportSize({ width: 1400, height: 900 });
  await backend.ready;
  await backend.page.locator(`[data-card="${CARD}"]`).click();
  await backend.page.locator(".diff-body .review-diff").waitFor();
  return backend;
}

const saved_card = async (backend: FakeBackend): Promise<Task> =>
  JSON.parse(await readFile(join(backend.home, ".varnok/projects", PROJECT, "board.json"), "utf8")).tasks[0];
const saved_draft = async (backend: FakeBackend): Promise<ReviewComment[]> => (await saved_card(backend)).draft ?? [];

/** Tags every drawn diff row, and counts the tagged rows still in the page. */
const tag_rows = (page: Page) => page.evaluate(() => document.querySelectorAll(".review-diff tr").forEach((row) => ((row as any).tagged = true)));
const tagged_rows = (page: Page) => page.evaluate(() => Array.from(document.querySelectorAll(".review-diff tr")).filter((row) => (row as any).tagged).length);

describe("the review in the card pane's Files tab", () => {
  test("the diff is drawn with its files, comments hang as rows under their lines, and the file is drawn as text", async () => {
    const backend = await open_review([
      comment("aaaa0001", { changeKey: "I3", line: 3, context: "const c = 4;" }),
      comment("aaaa0002", { changeKey: "I99", context: "const b = 3;" }),
      comment("aaaa0003", { changeKey: "D7", context: "long gone" }),
    ]);
    const { page } = backend;
    await expect_drawn(page.locator(".review-diff tr", { hasText: "const c = 4;" }));
    expect(await page.locator(".file-list .file-row .file-name").allTextContents()).toEqual(["app.ts3", "notes.md"]);
    expect(await page.locator(".file-list .file-row .file-detail").allTextContents()).toEqual(["src · +2 −1", ". · +1 −0"]);
    // Each comment row follows its own line: by key, and by its text when the key moved.
    const row_after = (text: string) =>
      page.locator(".review-diff tr", { hasText: text }).first().evaluate((line) => line.nextElementSibling?.querySelector(".review-comment")?.id);
    expect(await row_after("const c = 4;")).toBe("comment-aaaa0001");
    expect(await row_after("const b = 3;")).toBe("comment-aaaa0002");
    expect(await page.locator(".gone-comments h4").textContent()).toBe("1 comment whose line is gone");
    expect(await page.locator(".gone-comments .review-comment").getAttribute("id")).toBe("comment-aaaa0003");
    expect(await page.locator(".submit-bar strong").textContent()).toBe("3 comments ready");
    // The same file as text.
    await page.locator(".open-file-head .segmented button", { hasText: "File" }).click();
    await expect_drawn(page.locator(".file-view .file-line", { hasText: "const c = 4;" }));
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("a click on a line number opens the comment form on that line; Add comment files it as a draft", async () => {
    const backend = await open_review();
    const { page } = backend;
    await page.locator(".review-diff tr", { hasText: "const c = 4;" }).locator(".diff-gutter").last().click();
    const form = page.locator(".review-diff .comment-form");
    await expect_drawn(form.locator("textarea"));
    expect(await form.locator(".anchor-context").textContent()).toBe("const c = 4;");
    expect(await form.locator("textarea").getAttribute("placeholder")).toBe("What should the agent change here?");
    expect(await form.locator(".comment-count").textContent()).toBe("0 comments in this review");
    await form.locator("textarea").fill("Name this better.");
    await form.getByRole("button", { name: "Add comment" }).click();
    await expect.poll(async () => (await saved_draft(backend))?.length).toBe(1);
    const [saved] = await saved_draft(backend);
    expect(saved).toEqual({ id: saved.id, status: "open", replies: [], repo: "api", file: "src/app.ts", changeKey: "I3", line: 3, context: "const c = 4;", body: "Name this better." });
    expect(saved.id).toMatch(/^[0-9a-f]{8}$/);
    await expect_drawn(page.locator(`#comment-${saved.id}`));
    expect(backend.problems).toEqual([]);
    await backend.close();
  });

  test("the diff's stats reach the board, and redrawing the pane keeps the rows it drew", async () => {
    const backend = await open_review();
    const { page } = backend;
    await tag_rows(page);
    const rows = await tagged_rows(page);
    expect(rows).toBeGreaterThan(3);
    // Both files count: src/app.ts +2 −1 and the untracked notes.md +1.
    await expect.poll(async () => (await saved_card(backend)).stats).toEqual({ added: 3, removed: 1 });
    // The tile shows them once the board has them again: the pane has drawn with the changed card.
    expect(await page.locator(`[data-card="${CARD}"] .stat-add`).textContent()).toBe("+3");
    expect(await tagged_rows(page)).toBe(rows);
    // A form opened under one line adds its row; every line's row stays the element it was.
    await page.locator(".review-diff tr", { hasText: "const c = 4;" }).locator(".diff-gutter").last().click();
    await page.locator(".review-diff .comment-form").waitFor();
    expect(await tagged_rows(page)).toBe(rows);
    expect(backend.problems).toEqual([]);
    await backend.close();
  });
});
