import { describe, expect, it } from "vitest";
import { archive_done_cards, unarchive_card } from "../../../../src/features/board/cleanup/archive";
import { card } from "../card-fixture";
import { board_on_disk, card_on_disk, enter, use_board_world } from "../support/board-world";

const w = use_board_world();

describe("archive_done_cards", () => {
  it("archives every finished Done card with one time in one save, and only those", async () => {
    const EARLIER = "2026-01-01T00:00:00.000Z";
    await enter(w, [
      card("a0000001", { column: "done" }),
      card("a0000002", { column: "done" }),
      card("a0000003", { column: "done", doneBlocked: "dirty" }),
      card("a0000004", { column: "done", pushFailedByRepo: { api: "refused" } }),
      card("a0000005", { column: "done", archivedAt: EARLIER }),
      card("a0000006", { column: "approved" }),
    ]);
    const saves = () => w.f.bridge.calls.filter((call) => call.cmd === "plugin:fs|replace_text_file").length;
    const before = saves();

    await archive_done_cards(w.b);

    expect(saves() - before).toBe(1);
    const stamps = (await board_on_disk(w)).tasks.map((one) => one.archivedAt);
    expect(stamps[0]).toEqual(expect.stringMatching(/^\d{4}-/));
    expect(stamps).toEqual([stamps[0], stamps[0], undefined, undefined, EARLIER, undefined]);

    await unarchive_card(w.b, "a0000001");
    expect(await card_on_disk(w, "a0000001")).not.toHaveProperty("archivedAt");
  });
});
