import { describe, expect, it, vi } from "vitest";
import type { DiedEvent } from "../../../../src/features/board/core/board-extensions";
import { read_project_log } from "../../../../src/features/board/events/project-log";
import { append_live, append_log, enter, settled, use_board_world } from "../support/board-world";

const w = use_board_world();
const died = (window: string) => ({ at: 1_900_000_000, varnok: { type: "died", window, pane: "9-1", status: "1", signal: "" } });

describe("the project runs' log", () => {
  it("hands every died line to the run's record, stops at one that fails and takes it again, in order, when the log grows", async () => {
    const recorded: string[] = [];
    let failing = true;
    w.b.extensions = {
      ...w.b.extensions,
      record_run_death: async (_project, card, event: DiedEvent) => {
        expect(card).toBeUndefined();
        if (event.window === "deploy" && failing) throw new Error("the run is unknown");
        recorded.push(event.window);
      },
    };
    const session = await enter(w, []);
    await append_log(w, "_project", [died("build"), { at: 1, hook: { hook_event_name: "Stop" } }, died("deploy"), died("lint")]);

    await read_project_log(w.b, session);
    await settled(w);

    expect(recorded).toEqual(["build"]);
    expect(session.board.projectEvents).toBe(2);
    expect(w.chrome.errors).toEqual([{ text: "Could not record a project run's line dying: the run is unknown" }]);

    failing = false;
    await append_live(w, "_project", JSON.stringify(died("serve")) + "\n");
    await vi.waitFor(() => expect(session.board.projectEvents).toBe(5));
    await settled(w);
    expect(recorded).toEqual(["build", "deploy", "lint", "serve"]);
  });
});
