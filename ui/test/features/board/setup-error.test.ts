import { describe, expect, it } from "vitest";
import { SetupError } from "../../../src/features/board/setup-error";

const TAIL = "The worktree is on disk. Fix it or the command, then try again.";
const numbered = (from: number, to: number) => Array.from({ length: to - from + 1 }, (_, i) => `line ${from + i}`).join("\n");

describe("SetupError", () => {
  it.each([
    ["standard error, trimmed", { stdout: "built\n", stderr: "\n  npm ERR! missing script  \n\n" }, "npm ERR! missing script"],
    ["standard output when standard error is blank", { stdout: "\nstep 1\nstep 2\n", stderr: " \n" }, "step 1\nstep 2"],
    ["the last 20 lines of a long output", { stdout: "", stderr: `${numbered(1, 25)}\n` }, numbered(6, 25)],
    ["Windows line ends as lines", { stdout: "", stderr: "a\r\nb" }, "a\nb"],
  ])("quotes %s", (_, output, quoted) => {
    const error = new SetupError("api", "npm run setup", output);
    expect(error.message).toBe(`api: \`npm run setup\` exited non-zero, so nothing was started.\n\n${quoted}\n\n${TAIL}`);
    expect(error).toBeInstanceOf(Error);
    expect(error).toMatchObject({ name: "SetupError", repo: "api", command: "npm run setup", output: quoted });
  });
});
