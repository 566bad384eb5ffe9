import { afterEach, beforeEach, expect, it } from "vitest";
import { select_card } from "../../../src/features/board/selection";
import { ProjectSession } from "../../../src/features/board/core/project-session";
import { CardPaneController } from "../../../src/features/card/card-pane-controller";
import { card } from "../board/card-fixture";
import { card_now, enter, give_session, use_board_world } from "../board/support/board-world";

const w = use_board_world();
const RAN = { started: true, ranAt: "2026-01-02T00:00:00.000Z" };
let pane: CardPaneController;
let stop: () => void;

beforeEach(() => {
  pane = new CardPaneController();
  stop = pane.follow(w.b);
});
afterEach(() => stop());

const window = { session: "varnok-c2", window: "tests-c2", project_level: false };

it("shows a selected card's default tab, and follows a change of its default while it stays selected", async () => {
  await enter(w, [card("c1"), card("c2", { column: "review", ...RAN }), card("c3", { column: "development", ...RAN })]);
  give_session(w, "c3", { sub: "working" });
  await select_card(w.b, "c2");
  expect(pane.snapshot().tab).toBe("files");
  await select_card(w.b, "c3");
  expect(pane.snapshot().tab).toBe("terminal");
  await select_card(w.b, "c1");
  expect(pane.snapshot().tab).toBe("task");

  // The card runs for the first time: Development's default.
  await w.b.patch_card_in(w.project.id, "c1", { column: "development", ...RAN });
  expect(pane.snapshot().tab).toBe("terminal");
  // The person's choice stands while the default stays.
  pane.set_tab("task");
  await w.b.patch_card_in(w.project.id, "c1", { title: "Renamed" });
  expect(pane.snapshot().tab).toBe("task");
  // It moves to Review.
  await w.b.patch_card_in(w.project.id, "c1", { column: "review" });
  expect(pane.snapshot().tab).toBe("files");
  expect(card_now(w, "c1")?.title).toBe("Renamed");
});

it("shows a run's window on the Terminal tab until another card is selected or another project opens", async () => {
  await enter(w, [card("c1", { ...RAN, column: "review" }), card("c2", { ...RAN, column: "review" })]);
  await select_card(w.b, "c2");
  pane.show_run_window(window);
  expect(pane.snapshot()).toMatchObject({ tab: "terminal", shown: window });
  await select_card(w.b, "c1");
  expect(pane.snapshot()).toMatchObject({ tab: "files", shown: undefined });

  pane.show_run_window(window);
  w.b.enter(new ProjectSession({ id: "bbbb0002", name: "Other", repos: [] }, { version: 2, tasks: [] }));
  expect(pane.snapshot().shown).toBeUndefined();
});

it("answers what a card's latest diff was read from for that card of that project only", async () => {
  const read = (commit: string) => ({ commits: { api: commit.repeat(40) }, trees: { api: commit.repeat(40) } });
  pane.note_reviewed("p1", "c1", Promise.resolve(read("a")));
  pane.note_reviewed("p1", "c1", Promise.resolve(read("b")));
  pane.note_reviewed("p2", "c2", Promise.resolve(read("c")));
  expect(await pane.reviewed_work("p1", "c1")).toEqual(read("b"));
  expect(pane.reviewed_work("p2", "c1")).toBeUndefined();
  expect(pane.reviewed_work("p1", "c2")).toBeUndefined();
});
