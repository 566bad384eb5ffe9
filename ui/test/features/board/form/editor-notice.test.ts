import { expect, it } from "vitest";
import { merge_notice } from "../../../../src/features/board/form/editor-notice";
import { card } from "../card-fixture";

const ran = { ranAt: "2026-01-01T00:00:00.000Z" };

it.each([
  ["a card that has not run", card("a", { targetByRepo: { api: "rel" } }), undefined],
  ["a card whose target is its base", card("a", { ...ran, targetByRepo: { api: "main" } }), undefined],
  [
    "one repo, with its ticket",
    card("a", { ...ran, ticket: "T-1", targetByRepo: { api: "feature/T-1" } }),
    { first: "This card merges into feature/T-1. It forked from main. The diff starts there.", ticket: "T-1 put it there. " },
  ],
  [
    "several targets are named per repo; one shared base once",
    card("a", { ...ran, repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, targetByRepo: { api: "rel", web: "next" } }),
    { first: "This card merges into rel in api, next in web. It forked from main. The diff starts there.", ticket: "" },
  ],
])("%s", (_, subject, notice) => {
  expect(merge_notice(subject)).toEqual(notice);
});
