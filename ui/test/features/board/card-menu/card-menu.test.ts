import { describe, expect, it } from "vitest";
import { card_menu_items, delete_note, reset_note } from "../../../../src/features/board/card-menu/card-menu";
import { has_run } from "../../../../src/features/board/waits";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const BRANCH = "varnok/1a2b3c4d-fix-login";
const ran: Partial<Task> = { ranAt: "2026-01-02T00:00:00Z", branch: BRANCH };

describe("the consequence notes", () => {
  it.each<[string, Partial<Task>, string, string | undefined]>([
    [
      "a started card",
      { ...ran, started: true },
      `Removes the card and kills its session. Forces the rest: its worktree with any uncommitted work, ${BRANCH} with every commit not merged or pushed, its event log, its hook file and its review comments.`,
      `Keeps the card and kills its session. Forces the rest: its worktree with any uncommitted work, ${BRANCH} with every commit not merged or pushed, its event log, its hook file and its review comments. It goes back to the top of Backlog, unstarted.`,
    ],
    [
      "a card that ran and landed",
      { ...ran, mergeStateByRepo: { api: "merged" }, landedByRepo: { api: { before: "a", after: "b" } } },
      "Removes the card. Takes its event log, its hook file, its review comments and the diff it landed.",
      "Keeps the card. Takes its event log, its hook file, its review comments and the diff it landed. It goes back to the top of Backlog, unstarted.",
    ],
    [
      "a card that ran and did not land",
      ran,
      `Removes the card. Takes its event log, its hook file, its review comments and ${BRANCH} with every commit not merged or pushed.`,
      `Keeps the card. Takes its event log, its hook file, its review comments and ${BRANCH} with every commit not merged or pushed. It goes back to the top of Backlog, unstarted.`,
    ],
    ["a card that never ran", {}, "Removes the card. It never ran, so there is nothing else.", "It never ran, so there is nothing to reset."],
  ])("%s", (_name, fields, delete_text, reset_text) => {
    const one = card("1a2b3c4d", fields);
    expect(delete_note(one)).toBe(delete_text);
    expect(reset_note(one)).toBe(reset_text);
    // The menu offers a reset only where there is something to reset.
    const items = card_menu_items(one, {}, false);
    expect(items.find((item) => item.kind === "reset")?.armed?.note).toBe(has_run(one) ? reset_text : undefined);
  });

  it("names the branch as its branch when a started card has none", () => {
    expect(delete_note(card("1", { started: true }))).toContain(", its branch with every commit");
  });
});

describe("card_menu_items", () => {
  const kinds = (fields: Partial<Task>, live: LiveTaskState, taken_over = false) =>
    card_menu_items(card("1", fields), live, taken_over).map((item) => (item.disabled ? `${item.kind} (disabled)` : item.kind));
  it.each<[string, Partial<Task>, LiveTaskState, boolean, string[]]>([
    ["a card that never ran can only be deleted", { column: "backlog" }, {}, false, ["delete"]],
    ["a Review card with a live agent can be stopped", { ...ran, column: "review", started: true }, { session: true }, false, ["delete", "reset", "stop"]],
    ["not in Development, where a move stops it", { ...ran, column: "development", started: true }, { session: true }, false, ["delete", "reset"]],
    ["an archived card can be brought back", { ...ran, column: "done", archivedAt: "2026-01-03T00:00:00Z" }, {}, false, ["delete", "reset", "unarchive"]],
    ["a taken-over card can send its branch back", { ...ran, column: "review", started: true }, {}, true, ["delete", "reset", "send-back"]],
    ["... not while its agent works", { ...ran, column: "review", started: true }, { session: true, sub: "working" }, true, ["delete", "reset", "stop", "send-back (disabled)"]],
  ])("%s", (_name, fields, live, taken_over, expected) => {
    expect(kinds(fields, live, taken_over)).toEqual(expected);
  });

  it("arms delete and reset with their second labels and titles stop", () => {
    const items = card_menu_items(card("1", { ...ran, column: "review", started: true }), { session: true }, false);
    expect(items.map((item) => item.armed?.label ?? item.title)).toEqual([
      "Delete — no undo",
      "Reset — no undo",
      "Ends the session and leaves the card here. Resume brings the conversation back.",
    ]);
  });
});
