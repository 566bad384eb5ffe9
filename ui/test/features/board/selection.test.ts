import { describe, expect, it } from "vitest";
import { select_card, set_selection } from "../../../src/features/board/selection";
import { card } from "./card-fixture";
import { board_on_disk, enter, use_board_world } from "./support/board-world";

const w = use_board_world();

describe("the selection", () => {
  it("saves the selected card for the agents, marks a Review card the agent moved as seen, and clears", async () => {
    await enter(w, [card("5e000001", { column: "review", reviewSeen: false }), card("5e000002", { column: "development" })]);

    await select_card(w.b, "5e000001");
    expect(await board_on_disk(w)).toMatchObject({ selected: "5e000001", tasks: [{ reviewSeen: true }, {}] });

    await set_selection(w.b, "5e000002", ["5e000001"]);
    expect(w.b.snapshot()).toMatchObject({ selected: "5e000002", rest: ["5e000001"] });
    expect((await board_on_disk(w)).selected).toBe("5e000002");

    await set_selection(w.b, undefined, []);
    expect(w.b.snapshot().selected).toBeUndefined();
    expect(await board_on_disk(w)).not.toHaveProperty("selected");
  });
});
