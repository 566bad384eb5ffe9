import { describe, expect, it } from "vitest";
import { ended_run, started_run, window_closed, window_killed } from "../../../src/features/actions/live-run";
import type { Action } from "../../../src/store/projects";

const serve: Action = { kind: "command", name: "Serve", command: "npm start" };
const running = { ...started_run(1, serve, 1_000), lines: ["npm start · serve-c window"], stop: () => undefined };

describe("a live run", () => {
  it("ends done only when every repo succeeded, with the first window of its records; an empty run ends failed", () => {
    const window = { session: "varnok-actions", window: "serve-c", pane: "run-1" };
    expect(ended_run(running, { api: { startedAt: 1, ...window, at: 2 } })).toEqual({ ...started_run(1, serve, 1_000), lines: running.lines, state: "done", ...window });
    expect(ended_run(running, { api: { startedAt: 1, at: 2 }, web: { startedAt: 1, error: "x", at: 2 } }).state).toBe("failed");
    expect(ended_run(running, {})).toMatchObject({ state: "failed", lines: running.lines });
    expect(ended_run(running, undefined).stop).toBeUndefined();
  });

  it("follows its window: closed well, closed failing, killed", () => {
    const done = ended_run(running, { api: { startedAt: 1, session: "varnok-actions", window: "serve-c", pane: "run-1", at: 2 } });
    expect(window_closed(done, { api: { startedAt: 1, session: "varnok-actions", window: "serve-c", pane: "run-1", at: 2 } })).toBeUndefined();
    const closed = window_closed(done, { api: { startedAt: 1, session: "varnok-actions", window: "serve-c", at: 2 } })!;
    expect(closed).toMatchObject({ state: "done", lines: [...running.lines, "the serve-c window closed"] });
    expect([closed.window, closed.pane]).toEqual([undefined, undefined]);
    expect(window_closed(done, { api: { startedAt: 1, window: "serve-c", error: "Serve exited 1 after 2s:\nboom", at: 2 } })).toMatchObject({
      state: "failed",
      lines: [...running.lines, "Serve exited 1 after 2s:\nboom"],
    });
    const killed = window_killed(done);
    expect(killed).toMatchObject({ lines: [...running.lines, "killed the serve-c window"], session: "varnok-actions" });
    expect([killed.window, killed.pane]).toEqual([undefined, undefined]);
  });
});
