import { describe, expect, it } from "vitest";
import { bad_env_lines, env_name_rule, env_text, parse_env_text } from "../../../src/features/actions/env-text";
import { project_env_over } from "../../../src/features/actions/run-env";

describe("project variables as text", () => {
  it("parses NAME=value lines: trimmed, split at the first =, later lines win", () => {
    const text = "  TOKEN = abc=def \n\nURL=http://x\nTOKEN=second\n1BAD=x\nno equals\n";
    expect(parse_env_text(text)).toEqual({ TOKEN: "second", URL: "http://x" });
    expect(bad_env_lines(text)).toEqual(["1BAD=x", "no equals"]);
    expect(env_text({ A: "1", B: "x=y" })).toBe("A=1\nB=x=y");
    expect(parse_env_text(env_text({ A: "1", B: "x=y" }))).toEqual({ A: "1", B: "x=y" });
  });

  it.each([
    ["_ok", true],
    ["A1_b", true],
    ["1A", false],
    ["A-B", false],
    ["", false],
    ["É", false],
  ])("%j follows the name rule: %s", (name, ok) => {
    expect(env_name_rule(name)).toBe(ok);
  });
});

describe("run_env", () => {
  const base = { VARNOK_TASK: "3fa2b1c9", VARNOK_PORT: "14200" };
  it("fills project values from the run's variables and HOME, never from the process; the run's own win", () => {
    const env = project_env_over({ ADDR: "localhost:$VARNOK_PORT", P: "$PATH", CACHE: "${HOME}/.cache", VARNOK_PORT: "1" }, base, "/home/u");
    expect(env).toEqual({ ADDR: "localhost:14200", P: "$PATH", CACHE: "/home/u/.cache", VARNOK_TASK: "3fa2b1c9", VARNOK_PORT: "14200" });
  });
});
