import { beforeEach, describe, expect, it, vi } from "vitest";
import { WindowActions } from "../../../src/features/actions/window-actions";
import { move_card } from "../../../src/features/board/moves/move-card";
import type { Action } from "../../../src/store/projects";
import { card_now, enter, started_fields } from "../board/support/board-world";
import { card, use_action_world, with_actions } from "./support/action-world";
import { FakeWindows } from "./support/fake-windows";

const suite: Action = { kind: "command", name: "Suite", command: "npm test -- $Filter", params: [{ name: "Filter", default: "all" }] };

describe("arrival runs", () => {
  const w = use_action_world();
  let windows: FakeWindows;
  let actions: WindowActions;
  beforeEach(() => {
    windows = new FakeWindows(w.f.bridge);
    actions = new WindowActions(w.b, w.window);
    const stop = actions.install();
    return stop;
  });

  it("a move into Review runs the review action on the card, selected or not, with the defaults", async () => {
    await with_actions(w, [suite], { reviewRuns: "Suite" });
    await enter(w, [card("c4000001", { ...(await started_fields(w, "c4000001")), column: "development" })]);
    await move_card(w.b, "c4000001", "review");
    await vi.waitFor(() => expect(actions.cards.snapshot().live.c4000001?.state).toBe("done"), { timeout: 20_000 });
    expect(windows.windows.get("suite-c4000001")?.env.Filter).toBe("all");
    expect(card_now(w, "c4000001")?.ranByAction?.Suite.api.window).toBe("suite-c4000001");
    expect(actions.cards.running()).toEqual({});
  });

  it.each([
    ["a param without default is refused, naming it", { reviewRuns: "Suite" }, [{ ...suite, params: [{ name: "Suite" }] }], "review", true],
    ["a column whose action was deleted runs nothing", { columns: [{ id: "staging", name: "Staging", after: "approved", runs: "Gone" }] }, [suite], "staging", false],
  ])("%s", async (_what, fields, list, column, recorded) => {
    await with_actions(w, list as Action[], fields);
    await enter(w, [card("c4000002", { ...(await started_fields(w, "c4000002")), column: "development" })]);
    await move_card(w.b, "c4000002", column);
    await w.b.events.idle();
    await vi.waitFor(() => expect(card_now(w, "c4000002")?.column).toBe(column));
    if (recorded) {
      await vi.waitFor(() => expect(card_now(w, "c4000002")?.ranByAction?.Suite.api.error).toMatch(/^Suite asks for Suite, and nothing filled it in\./), { timeout: 20_000 });
    } else {
      expect(card_now(w, "c4000002")?.ranByAction).toBeUndefined();
      expect(windows.windows.size).toBe(0);
    }
  });

  it("arming another action closes the card's live run; a run while it goes on holds the buttons", async () => {
    await with_actions(w, [suite, { ...suite, name: "Lint", params: [] }]);
    await enter(w, [card("c4000003", await started_fields(w, "c4000003"))]);
    w.b.set_selection_state("c4000003", []);
    expect(actions.cards.runnable().map((action) => action.name)).toEqual(["Suite", "Lint"]);
    actions.cards.press(w.project.actions![1]);
    expect(actions.cards.running()).toEqual({ c4000003: "Lint" });
    await vi.waitFor(() => expect(actions.cards.snapshot().live.c4000003.state).toBe("done"), { timeout: 20_000 });
    actions.cards.press(w.project.actions![0]);
    expect(actions.cards.snapshot()).toMatchObject({ arming: { name: "Suite" }, typed: { Filter: "all" }, live: {} });
    actions.cards.run(w.project.actions![0]);
    expect(actions.cards.snapshot().arming).toBeUndefined();
  });
});
