import { describe, expect, it } from "vitest";
import {
  QUIT_TEXTS,
  QUIT_TEXTS_WITHOUT_TRAY,
  check_failure_question,
  short_title,
  still_working_line,
  waiting_text,
  working_question,
} from "../../../../src/features/chrome/quit/quit-texts";

const forty = "x".repeat(40);
const forty_five = "Rewrite the payment reconciliation job for 1";

describe("quit texts", () => {
  it.each([
    [forty, forty],
    [forty + "y", "x".repeat(39) + "…"],
    [forty_five + "2", forty_five.slice(0, 39) + "…"],
    ["short", "short"],
  ])("short_title of %j is %j", (title, short) => {
    expect(short_title(title)).toBe(short);
  });

  it.each([
    [["Fix login"], "Fix login is still working.", "Quit waits on Fix login"],
    [["Fix login", "Docs", "the merge queue"], "Fix login and 2 more are still working.", "Quit waits on Fix login and 2 more"],
    [["the merge queue"], "the merge queue is still working.", "Quit waits on the merge queue"],
  ])("for %j: %j, and the tray reads %j", (items, line, tray) => {
    expect(still_working_line(items)).toBe(line);
    expect(waiting_text(items)).toBe(tray);
  });

  it("send nobody to the tray's way to wait where the tray is not shown", () => {
    expect(working_question(QUIT_TEXTS_WITHOUT_TRAY, ["Fix login"])).toBe("Fix login is still working.\n\nVarnok runs its agents itself, so quitting ends them.");
    expect(check_failure_question(QUIT_TEXTS_WITHOUT_TRAY, "no sessions")).toBe(
      "Varnok could not check whether an agent is still working: no sessions\n\nEvery agent this app is running ends here.",
    );
  });

  it("ask with the set's texts, saying the agents end with this app", () => {
    expect(working_question(QUIT_TEXTS, ["Fix login"])).toBe(
      "Fix login is still working.\n\nVarnok runs its agents itself, so quitting ends them. \u201cQuit when agents finish\u201d waits for them instead.",
    );
    const install = { title: "Install 0.20.0", does: "the restart ends them", instead: "The update will still be here when you come back to it.", ok: "Restart now" };
    expect(check_failure_question(install, "board.json: Unexpected token")).toBe(
      "Varnok could not check whether an agent is still working: board.json: Unexpected token\n\nEvery agent this app is running ends here. The update will still be here when you come back to it.",
    );
  });
});
