import { describe, expect, it, vi } from "vitest";
import { SELECTION_SAVE_MS } from "../../../src/features/board/core/selection-save";
import { select_card, set_selection } from "../../../src/features/board/selection";
import { card } from "./card-fixture";
import { board_on_disk, enter, use_board_world } from "./support/board-world";

const w = use_board_world();

/** The writes of board.json since `from` calls were made. */
const board_writes = (from: number) =>
  w.f.bridge.calls.slice(from).filter((call) => call.cmd === "plugin:fs|replace_text_file" && String(call.args.path).endsWith("board.json"));

describe("the selection", () => {
  it("saves the selected card for the agents, marks a Review card the agent moved as seen at once, and clears", async () => {
    await enter(w, [card("5e000001", { column: "review", reviewSeen: false }), card("5e000002", { column: "development" })]);

    await select_card(w.b, "5e000001");
    expect(await board_on_disk(w)).toMatchObject({ selected: "5e000001", tasks: [{ reviewSeen: true }, {}] });

    await set_selection(w.b, "5e000002", ["5e000001"]);
    expect(w.b.snapshot()).toMatchObject({ selected: "5e000002", rest: ["5e000001"] });
    await vi.waitFor(async () => expect((await board_on_disk(w)).selected).toBe("5e000002"), { timeout: 10_000 });

    await set_selection(w.b, undefined, []);
    expect(w.b.snapshot().selected).toBeUndefined();
    expect(await board_on_disk(w)).not.toHaveProperty("selected");
  });

  it("draws a run of clicks at once and writes the board once, with the last card, when they pause", async () => {
    const cards = ["5e000001", "5e000002", "5e000003"];
    await enter(w, cards.map((id) => card(id, { column: "development" })));
    const from = w.f.bridge.calls.length;
    for (const id of cards) {
      await select_card(w.b, id);
      expect(w.b.snapshot().selected).toBe(id);
    }
    expect(board_writes(from)).toEqual([]);
    await vi.waitFor(async () => expect((await board_on_disk(w)).selected).toBe("5e000003"), { timeout: 10_000 });
    expect(board_writes(from)).toHaveLength(1);
  });

  it("never writes a pending selection back over a cleared one", async () => {
    await enter(w, [card("5e000001", { column: "development" })]);
    await select_card(w.b, "5e000001");
    await set_selection(w.b, undefined, []);
    const from = w.f.bridge.calls.length;
    await new Promise((resolve) => setTimeout(resolve, 2 * SELECTION_SAVE_MS));
    expect(board_writes(from)).toEqual([]);
    expect(await board_on_disk(w)).not.toHaveProperty("selected");
  });
});
