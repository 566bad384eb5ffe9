import { describe, expect, it } from "vitest";
import { ended_run, live_state, run_seconds, started_run, window_closed, window_killed, type LiveRun } from "../../../src/features/actions/live-run";
import type { Action } from "../../../src/store/projects";

const serve: Action = { kind: "command", name: "Serve", command: "npm start" };
const running = { ...started_run(1, serve, 1_000), lines: ["npm start · serve-c window"], stop: () => undefined };
const window = { session: "varnok-actions", window: "serve-c" };

describe("a live run", () => {
  it("ends done only when every repo succeeded, with the first window of its records; an empty run ends failed", () => {
    expect(ended_run(running, { api: { startedAt: 1, ...window, pane: "run-1", at: 2 } }, 3_000)).toEqual({
      ...started_run(1, serve, 1_000),
      lines: running.lines,
      state: "done",
      ...window,
      pane: "run-1",
    });
    expect(ended_run(running, { api: { startedAt: 1, at: 2 }, web: { startedAt: 1, error: "x", at: 2 } }, 3_000).state).toBe("failed");
    expect(ended_run(running, {}, 3_000)).toMatchObject({ state: "failed", lines: running.lines });
    expect(ended_run(running, undefined, 3_000).stop).toBeUndefined();
  });

  // What the panel says, and the seconds it counts, from the start through the window's end.
  const at = (seconds: number) => 1_000 + seconds * 1000;
  const alive = ended_run(running, { api: { startedAt: 1, ...window, pane: "run-1", at: 2 } }, at(0.3));
  const CASES: [string, LiveRun | undefined, string, number, string | undefined][] = [
    ["the operation runs", running, "running", 4, undefined],
    ["a line that finished at once, its window kept", ended_run(running, { api: { startedAt: 1, ...window, at: 2 } }, at(0.3)), "done", 0, "serve-c"],
    ["its window runs on after the operation ended", alive, "running", 20, "serve-c"],
    ["its window's end handled: records without the pane", window_closed(alive, { api: { startedAt: 1, ...window, at: 2 } }, at(20)), "done", 20, "serve-c"],
    ["its window ended failing", window_closed(alive, { api: { startedAt: 1, ...window, error: "Serve exited 1 after 20s:\nboom", at: 2 } }, at(20)), "failed", 20, "serve-c"],
    ["its window killed while it ran", window_killed(alive, at(7)), "done", 7, undefined],
    ["its window killed after it had ended", window_killed(window_closed(alive, { api: { startedAt: 1, ...window, at: 2 } }, at(20))!, at(40)), "done", 20, undefined],
  ];
  it.each(CASES)("%s", (_name, run, state, seconds, shown_window) => {
    expect(live_state(run!)).toBe(state);
    // Looked at 30 s after the start: a run that ended keeps its own duration.
    expect(run_seconds(run!, state === "running" ? at(seconds) : at(30))).toBe(seconds);
    expect(run!.window).toBe(shown_window);
  });

  it("says how its window ended, and that it was killed", () => {
    expect(window_closed(alive, { api: { startedAt: 1, ...window, pane: "run-1", at: 2 } }, at(5))).toBeUndefined();
    expect(window_closed(alive, { api: { startedAt: 1, ...window, at: 2 } }, at(20))!.lines).toEqual([...running.lines, "the serve-c window closed"]);
    expect(window_closed(alive, { api: { startedAt: 1, ...window, error: "Serve exited 1 after 20s:\nboom", at: 2 } }, at(20))!.lines.at(-1)).toBe("Serve exited 1 after 20s:\nboom");
    const killed = window_killed(alive, at(7));
    expect(killed).toMatchObject({ lines: [...running.lines, "killed the serve-c window"], session: "varnok-actions" });
    expect(killed.pane).toBeUndefined();
  });
});
