import { describe, expect, it } from "vitest";
import { branch_name_problem, is_safe_branch_name } from "../../../src/features/board/branch-names";

describe("is_safe_branch_name", () => {
  it.each([
    "main",
    "feature/login-page",
    "varnok/1a2b3c4d-fix-it",
    "release-2.4",
    "a@b",
    "x-",
    "ünïcode",
    "v1.lockdown",
  ])("takes %j", (name) => {
    expect(is_safe_branch_name(name)).toBe(true);
  });

  it.each([
    ["empty", ""],
    ["an option", "-D"],
    ["an option with a value", "--upload-pack=touch /tmp/x"],
    ["two dots", "main..evil"],
    ["a reflog form", "main@{1}"],
    ["the name @", "@"],
    ["HEAD, which names the checkout", "HEAD"],
    ["a space", "my branch"],
    ["a tab", "my\tbranch"],
    ["a line break", "main\nx"],
    ["DEL", "main\x7f"],
    ["a tilde", "main~1"],
    ["a caret", "main^"],
    ["a colon", "a:b"],
    ["a question mark", "what?"],
    ["a star", "feat*"],
    ["an open bracket", "a[b"],
    ["a backslash", "a\\b"],
    ["a hidden component", "feature/.hidden"],
    ["a leading dot", ".main"],
    ["a .lock component", "feature.lock/x"],
    ["a .lock ending", "main.lock"],
    ["a trailing slash", "feature/"],
    ["a leading slash", "/feature"],
    ["two slashes", "feature//x"],
    ["a trailing dot", "main."],
    ["a no-break space, which reads as nothing after main", "main\u00a0"],
    ["a zero-width space", "ma\u200bin"],
    ["a direction override", "main\u202e"],
    ["an ideographic space", "main\u3000x"],
    ["a variation selector", "main\ufe0f"],
  ])("refuses %s: %j", (_, name) => {
    expect(is_safe_branch_name(name)).toBe(false);
  });

  it.each([
    ["main\u00a0", "main\u00a0 holds white space or a character that shows nothing, so it could pass for another branch."],
    ["-D", "-D is not a branch name git accepts."],
  ])("says why %j is refused", (name, problem) => {
    expect(branch_name_problem(name)).toBe(problem);
  });
});
