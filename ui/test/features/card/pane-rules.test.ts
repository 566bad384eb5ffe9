import { describe, expect, it } from "vitest";
import { branch_line, head_buttons, settle_stamp, shows_button_row, type HeadFacts } from "../../../src/features/card/pane-head";
import { default_tab, offered_tabs } from "../../../src/features/card/pane-tabs";
import { run_error, terminal_body } from "../../../src/features/card/terminal-body";
import type { ReviewComment, Task } from "../../../src/store/board-types";
import { card } from "../board/card-fixture";

const RAN = { started: true, ranAt: "2026-01-02T00:00:00.000Z", branch: "varnok/c1-x" } as const;
const comment = (status: ReviewComment["status"], resolved?: boolean): ReviewComment => ({ id: status, status, replies: [], body: "b", resolved });

describe("the default tab", () => {
  it.each([
    { what: "a card that never ran", card: card("c1", { column: "development" }), working: true, tab: "task" },
    { what: "a working agent", card: card("c1", { column: "review", ...RAN }), working: true, tab: "terminal" },
    { what: "Development", card: card("c1", { column: "development", ...RAN }), working: false, tab: "terminal" },
    { what: "Review", card: card("c1", { column: "review", ...RAN }), working: false, tab: "files" },
    { what: "Done", card: card("c1", { column: "done", ranAt: RAN.ranAt }), working: false, tab: "task" },
    { what: "a custom column", card: card("c1", { column: "qa", ...RAN }), working: false, tab: "task" },
  ])("of $what is $tab", ({ card: one, working, tab }) => {
    expect(default_tab(one, working)).toBe(tab);
  });

  it("offers only Task before the first run", () => {
    expect(offered_tabs(card("c1"))).toEqual(["task"]);
    expect(offered_tabs(card("c1", { ranAt: RAN.ranAt }))).toEqual(["task", "files", "terminal"]);
  });
});

describe("the head", () => {
  const facts = (fields: Partial<HeadFacts> = {}): HeadFacts => ({
    custom: [{ id: "qa", name: "QA", after: "review" }],
    cards: [],
    live: {},
    editor_complete: true,
    ...fields,
  });
  const labels = (one: Task, with_facts = facts()) =>
    head_buttons(one, with_facts).map((button) => [button.label, button.disabled ? "disabled" : "enabled", button.title ?? ""]);

  it.each([
    { what: "a Backlog card", card: card("c1"), facts: facts(), buttons: [["Start", "enabled", ""]] },
    {
      what: "a Backlog card with required fields missing",
      card: card("c1"),
      facts: facts({ editor_complete: false }),
      buttons: [["Start", "disabled", "Complete the required fields on the Task tab first."]],
    },
    {
      what: "a started card whose agent works",
      card: card("c1", { column: "development", ...RAN }),
      facts: facts({ live: { session: true, sub: "working" } }),
      buttons: [
        ["Rebase", "disabled", "The agent has this branch; wait for its turn to end."],
        ["Branch and check out", "enabled", ""],
        ["Move to Review", "disabled", "The agent is still working. Interrupt it first."],
      ],
    },
    {
      what: "a started card whose agent commits",
      card: card("c1", { column: "development", ...RAN }),
      facts: facts({ live: { session: true, sub: "idle", committing: "merge" } }),
      buttons: [
        ["Rebase", "disabled", "The agent has this branch; wait for its turn to end."],
        ["Branch and check out", "enabled", ""],
        ["Move to Review", "enabled", ""],
      ],
    },
    {
      what: "a Review card with two unsent comments",
      card: card("c1", { column: "review", ranAt: RAN.ranAt, draft: [comment("open"), comment("open"), comment("open", true), comment("sent")] }),
      facts: facts(),
      buttons: [["Approve", "enabled", "2 comments are not sent. Approving leaves them on the card."]],
    },
    {
      what: "a Review card with one unsent comment",
      card: card("c1", { column: "review", ranAt: RAN.ranAt, draft: [comment("open")] }),
      facts: facts(),
      buttons: [["Approve", "enabled", "1 comment is not sent. Approving leaves it on the card."]],
    },
    { what: "a card in a custom column", card: card("c1", { column: "qa", ranAt: RAN.ranAt }), facts: facts(), buttons: [["Move to Approved", "enabled", ""]] },
    {
      what: "an archivable Done card",
      card: card("c1", { column: "done", ranAt: RAN.ranAt }),
      facts: facts(),
      buttons: [["Archive", "enabled", "Takes this card out of Done. Unarchive puts it back."]],
    },
    { what: "a Done card with a failed push", card: card("c1", { column: "done", ranAt: RAN.ranAt, pushFailedByRepo: { api: "x" } }), facts: facts(), buttons: [] },
    { what: "an Approved card that is not started", card: card("c1", { column: "approved", ranAt: RAN.ranAt }), facts: facts(), buttons: [] },
  ])("of $what", ({ card: one, facts: given, buttons }) => {
    expect(labels(one, given)).toEqual(buttons);
    expect(shows_button_row(one, given)).toBe(buttons.length > 0);
  });

  it("names the branch and its distinct bases", () => {
    expect(branch_line(card("c1", { branch: "varnok/c1-x", repos: ["api", "web", "docs"], baseByRepo: { api: "main", web: "dev", docs: "main" } }))).toBe(
      "varnok/c1-x ← main, dev",
    );
    expect(branch_line(card("c1"))).toBeUndefined();
  });

  it.each([
    { live: { sub: "idle" as const, since: 1700 }, rebases: 2, stamp: "1700:2" },
    { live: { sub: "waiting" as const, since: 1800 }, rebases: 0, stamp: "1800:0" },
    { live: { sub: "working" as const, since: 1900 }, rebases: 0, stamp: "working:0" },
    { live: {}, rebases: 1, stamp: "working:1" },
  ])("settle stamp $stamp", ({ live, rebases, stamp }) => {
    expect(settle_stamp(live, rebases)).toBe(stamp);
  });
});

describe("the Terminal tab", () => {
  const shown = { session: "varnok-c1", window: "tests-c1", project_level: false };
  it.each([
    { what: "no card", card: undefined, live: {}, shown: undefined, body: { kind: "placeholder", text: "Pick a card on the board.", composer: false } },
    { what: "a shown window", card: card("c1"), live: { session: true }, shown, body: { kind: "window", window: shown } },
    { what: "a live session", card: card("c1", { ...RAN }), live: { session: true }, shown: undefined, body: { kind: "session" } },
    {
      what: "an archived card",
      card: card("c1", { column: "done", ranAt: RAN.ranAt, archivedAt: "2026-02-01T00:00:00.000Z" }),
      live: {},
      shown: undefined,
      body: { kind: "placeholder", text: "This task is archived. Done does not draw it. Unarchive it to put it back in the column.", button: "Unarchive", composer: false },
    },
    {
      what: "a card that landed",
      card: card("c1", { column: "done", ranAt: RAN.ranAt }),
      live: {},
      shown: undefined,
      body: { kind: "placeholder", text: "This task landed. Its worktrees were removed. Reopen it to restore the branch and resume the conversation.", button: "Reopen", composer: false },
    },
    {
      what: "a stopped card in Review",
      card: card("c1", { column: "review", ...RAN }),
      live: { session: false },
      shown: undefined,
      body: { kind: "placeholder", text: "This session stopped. Resume it to continue the conversation.", button: "Resume session", composer: true },
    },
    {
      what: "a stopped card in Approved",
      card: card("c1", { column: "approved", ...RAN }),
      live: {},
      shown: undefined,
      body: { kind: "placeholder", text: "This session stopped. Resume it to continue the conversation.", button: "Resume session", composer: false },
    },
  ])("holds, for $what, $body.kind", ({ card: one, live, shown: window, body }) => {
    expect(terminal_body(one, live, window)).toEqual(body);
  });

  it("takes the error of the first run record of the window", () => {
    const runs = { Tests: { api: { startedAt: 1, window: "tests-c1", error: "Tests exited 1\nFAIL a.test" } }, Lint: { api: { startedAt: 2, window: "lint-c1" } } };
    expect(run_error(runs, "tests-c1")).toBe("Tests exited 1\nFAIL a.test");
    expect(run_error(runs, "lint-c1")).toBeUndefined();
    expect(run_error(undefined, "x")).toBeUndefined();
  });
});
