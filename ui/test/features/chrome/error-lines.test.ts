import { describe, expect, it } from "vitest";
import {
  clear_card_errors,
  clear_errors,
  clear_proposal_errors,
  dismiss_error,
  no_errors,
  report_error,
  type ErrorList,
} from "../../../src/features/chrome/error-lines";

const titles: Record<string, string> = { c1: "Fix login", c2: "Add search" };
const title_of = (id: string) => titles[id];

/** Reports each [text, card id] in turn on an empty list. */
function reported(...reports: [string, string?][]): ErrorList {
  return reports.reduce((list, [text, card]) => report_error(list, text, card, title_of), no_errors());
}

const shown = (list: ErrorList) => list.lines.map((line) => [line.id, line.text, line.task, line.card]);

describe("report_error", () => {
  it.each<[string, [string, string?][], unknown[][]]>([
    ["lines get ids from 1 and the card's title", [["a", "c1"], ["b"]], [[1, "a", "c1", "Fix login"], [2, "b", undefined, undefined]]],
    ["the same text for the same card shows once", [["a", "c1"], ["a", "c1"]], [[1, "a", "c1", "Fix login"]]],
    ["the same text for two cards shows twice", [["a", "c1"], ["a", "c2"]], [[1, "a", "c1", "Fix login"], [2, "a", "c2", "Add search"]]],
    ["the same text without a card shows once", [["a"], ["a"]], [[1, "a", undefined, undefined]]],
    ["a text without a card and with one are two lines", [["a"], ["a", "c1"]], [[1, "a", undefined, undefined], [2, "a", "c1", "Fix login"]]],
    ["an empty text adds nothing but takes an id", [[""], ["b"]], [[2, "b", undefined, undefined]]],
    ["a repeat takes an id too", [["a"], ["a"], ["b"]], [[1, "a", undefined, undefined], [3, "b", undefined, undefined]]],
    ["a card of another board keeps its id without a title", [["a", "ffffffff"]], [[1, "a", "ffffffff", undefined]]],
    [
      "a seventh line drops the oldest",
      [["1"], ["2"], ["3"], ["4"], ["5"], ["6"], ["7"]],
      [2, 3, 4, 5, 6, 7].map((n) => [n, String(n), undefined, undefined]),
    ],
  ])("%s", (_, reports, lines) => {
    expect(shown(reported(...reports))).toEqual(lines);
  });

  it("keeps a card's title as it was when the line was added", () => {
    let title = "Old title";
    const list = report_error(no_errors(), "a", "c9", () => title);
    title = "New title";
    expect(report_error(list, "b", "c9", () => title).lines.map((line) => line.card)).toEqual(["Old title", "New title"]);
  });
});

describe("clearing", () => {
  const list = reported(
    ["Could not start: no agent slot is free", "c1"],
    ["Could not apply the assistant's proposal: bad", undefined],
    ["Could not move to Review: x", "c2"],
    ["Could not apply the assistant's proposal: also bad", "c1"],
  );
  it.each<[string, (list: ErrorList) => ErrorList, number[]]>([
    ["dismiss takes one line", (all) => dismiss_error(all, 2), [1, 3, 4]],
    ["dismiss of an unknown id takes none", (all) => dismiss_error(all, 9), [1, 2, 3, 4]],
    ["a card's lines go with it", (all) => clear_card_errors(all, "c1"), [2, 3]],
    ["the proposal lines go on an answer", clear_proposal_errors, [1, 3]],
    ["everything goes", clear_errors, []],
  ])("%s", (_, clear, ids) => {
    const cleared = clear(list);
    expect(cleared.lines.map((line) => line.id)).toEqual(ids);
    expect(cleared.counter).toBe(4);
  });

  it("shows a dismissed line again when it is reported again, under a new id", () => {
    const again = report_error(dismiss_error(list, 1), "Could not start: no agent slot is free", "c1", title_of);
    expect(again.lines.map((line) => line.id)).toEqual([2, 3, 4, 5]);
  });
});
