import { describe, expect, it } from "vitest";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import {
  has_merge_state,
  merge_flags,
  merge_rows,
  recovery_buttons,
  stale_notes,
} from "../../../../src/features/board/merge-view/merge-elements";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const two: Partial<Task> = { repos: ["api", "web"], baseByRepo: { api: "main", web: "develop" } };
const HELD = "The agent has this branch; wait for its turn to end.";

describe("merge flags and rows", () => {
  it.each<[string, Partial<Task>, boolean, string[]]>([
    ["an Approved card with nothing landed", { column: "approved" }, true, []],
    ["a Review card has no merge state", { column: "review" }, false, []],
    ["one of two repos landed", { ...two, column: "approved", mergeStateByRepo: { web: "merged" } }, true, ["1 / 2 LANDED"]],
    ["a Done card whose push failed", { column: "done", mergeStateByRepo: { api: "merged" }, pushFailedByRepo: { api: "x" } }, true, ["NOT PUSHED"]],
  ])("%s", (_name, fields, has_state, flags) => {
    const one = card("1", fields);
    expect(has_merge_state(one)).toBe(has_state);
    expect(merge_flags(one)).toEqual(flags);
  });

  it("lists each repo in merge order with its target, status, push failure and what blocks it", () => {
    const one = card("1", {
      ...two,
      column: "approved",
      mergeOrder: ["web"],
      targetByRepo: { api: "release" },
      mergeStateByRepo: { api: "blocked", web: "merged" },
      pushFailedByRepo: { web: "Merged, but pushing develop failed." },
    });
    const live: LiveTaskState = { blockedWhy: { api: "release in api is checked out by Fix it.", web: "ignored: merged" } };
    expect(merge_rows(one, live)).toEqual([
      { repo: "web", target: "develop", status: "merged", push_failure: "Merged, but pushing develop failed." },
      { repo: "api", target: "release", status: "blocked", why: "release in api is checked out by Fix it." },
    ]);
    expect(merge_rows(card("2", { repos: ["api"], baseByRepo: {} }), {})).toEqual([{ repo: "api", target: "?", status: "queued" }]);
  });
});

describe("stale_notes", () => {
  it.each<[string, Partial<Task>, LiveTaskState, string[], boolean]>([
    ["a base that moved cleanly", { column: "approved" }, { behind: 3 }, ["main moved 3 commits; rebases cleanly."], false],
    ["a base that moved one commit with conflicts", { column: "approved" }, { behind: 1, conflicts: true }, ["main moved 1 commit since you signed off, and no longer rebases cleanly."], true],
    ["uncommitted work and a card to wait for", { column: "approved" }, { dirty: "?? x", waitingOn: "Fix it" }, ["Uncommitted changes; merging when they land.", "Waiting for “Fix it” to merge first."], false],
    ["uncommitted work the agent is committing says nothing", { column: "approved" }, { dirty: "?? x", committing: "merge" }, [], false],
    ["two bases named once each", { ...two, column: "approved" }, { behind: 2 }, ["main, develop moved 2 commits; rebases cleanly."], false],
    ["a landed card in a custom column that picked up commits", { column: "qa", targetByRepo: { api: "release" } }, { ahead: true }, ["This card landed, then picked up more commits. Approve it again to put them on release."], false],
    ["staleness of a card outside Approved is not shown", { column: "review" }, { behind: 3, conflicts: true, dirty: "x" }, [], false],
  ])("%s", (_name, fields, live, notes, stale) => {
    expect(stale_notes(card("1", fields), live)).toEqual({ notes, stale });
  });
});

describe("recovery_buttons", () => {
  const labels = (fields: Partial<Task>, live: LiveTaskState, running = false) =>
    recovery_buttons(card("1", fields), live, running).map((button) => (button.disabled ? `${button.label} (disabled${button.title ? `: ${button.title}` : ""})` : button.label));
  it.each<[string, Partial<Task>, LiveTaskState, boolean, string[]]>([
    ["an Approved card may retry its merge", { column: "approved" }, {}, false, ["Retry merge"]],
    ["not while the queue runs", { column: "approved" }, {}, true, []],
    ["a blocked repo is named", { ...two, column: "approved", mergeStateByRepo: { web: "blocked" } }, {}, false, ["Retry web"]],
    ["conflicts offer a rebase", { column: "approved" }, { conflicts: true }, false, ["Rebase", "Retry merge"]],
    ["while the agent works, rebase and retry wait for it", { column: "approved" }, { conflicts: true, session: true, sub: "working" }, false, [`Rebase (disabled: ${HELD})`, `Retry merge (disabled: ${HELD})`]],
    ["an ask under way holds them too", { column: "approved" }, { committing: "merge" }, false, [`Retry merge (disabled: ${HELD})`]],
    ["a failed push of one of two repos names it", { ...two, column: "done", pushFailedByRepo: { web: "x" } }, {}, false, ["Push web"]],
    ["both failed: just Push, disabled while pushing", { ...two, column: "done", pushFailedByRepo: { api: "x", web: "y" } }, { pushing: true }, false, ["Push (disabled)"]],
    ["a clean-up that did not finish", { column: "done", doneBlocked: "dirty" }, {}, false, ["Retry cleanup"]],
    ["a landed card that picked up commits", { column: "qa" }, { ahead: true }, false, ["Approve again"]],
  ])("%s", (_name, fields, live, running, expected) => {
    expect(labels(fields, live, running)).toEqual(expected);
  });
});
