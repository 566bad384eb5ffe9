import { describe, expect, it } from "vitest";
import { project_env_over } from "../../../src/features/actions/run-env";

describe("run_env", () => {
  const base = { VARNOK_TASK: "3fa2b1c9", VARNOK_PORT: "14200" };
  it("fills project values from the run's variables and HOME, never from the process; the run's own win", () => {
    const env = project_env_over({ ADDR: "localhost:$VARNOK_PORT", P: "$PATH", CACHE: "${HOME}/.cache", VARNOK_PORT: "1" }, base, "/home/u");
    expect(env).toEqual({ ADDR: "localhost:14200", P: "$PATH", CACHE: "/home/u/.cache", VARNOK_TASK: "3fa2b1c9", VARNOK_PORT: "14200" });
  });
});
