import { describe, expect, it } from "vitest";
import { add_toast, clear_toasts, dismiss_toast, no_toasts, type ToastList } from "../../../src/features/chrome/toasts";
import { plural } from "../../../src/ui/plural";

function added(...toasts: [string, string, boolean][]): ToastList {
  return toasts.reduce((list, [action, reply, unique]) => add_toast(list, action, reply, unique), no_toasts());
}

describe("add_toast", () => {
  it.each<[string, [string, string, boolean][], number[]]>([
    ["two identical unique toasts give one", [["Push", "Pushed.", true], ["Push", "Pushed.", true]], [1]],
    ["two identical toasts that are not unique give two", [["Rebase", "Rebased onto main: 1 commit.", false], ["Rebase", "Rebased onto main: 1 commit.", false]], [1, 2]],
    ["a unique toast with another reply is added", [["Push", "Pushed.", true], ["Push", "Still refused.", true]], [1, 2]],
    ["a unique toast with another action is added", [["Launch", "x", true], ["Merge", "x", true]], [1, 2]],
    ["a refused toast still takes an id", [["Push", "a", true], ["Push", "a", true], ["Push", "b", true]], [1, 3]],
  ])("%s", (_, toasts, ids) => {
    expect(added(...toasts).toasts.map((toast) => toast.id)).toEqual(ids);
  });

  it("adds a unique toast again once the first is gone, and keeps counting after a clear", () => {
    const list = added(["Launch", "Stopped 1 session no card owned.", true]);
    const again = add_toast(dismiss_toast(list, 1), "Launch", "Stopped 1 session no card owned.", true);
    expect(again.toasts).toEqual([{ id: 2, action: "Launch", reply: "Stopped 1 session no card owned." }]);
    expect(add_toast(clear_toasts(again), "Push", "Pushed.", true).toasts.map((toast) => toast.id)).toEqual([3]);
  });
});

describe("plural", () => {
  it.each([
    [0, "session", "0 sessions"],
    [1, "session", "1 session"],
    [2, "card", "2 cards"],
  ])("%i %s reads %j", (n, noun, expected) => {
    expect(plural(n, noun)).toBe(expected);
  });
});
