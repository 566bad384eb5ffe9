import { describe, expect, it } from "vitest";
import { branch_tips } from "../../../../src/features/board/landing/branch-tips";
import { git, make_repo, serve_git } from "../../../git-backend";
import { use_fixture } from "../../../fixture";

const f = use_fixture();

describe("branch tips", () => {
  it.each<[string, string[], string[]]>([
    ["every name resolved in one run", ["main", "topic", "main"], ["main", "topic"]],
    ["a name that points nowhere, or that git would take as an option, left out", ["main", "gone", "-D", "topic"], ["main", "topic"]],
    ["no names, and no run", [], []],
  ])("%s", async (_name, names, resolved) => {
    serve_git(f.bridge);
    const dir = await make_repo(`${f.home}/repo`);
    git(dir, ["commit", "-q", "--allow-empty", "-m", "second"]);
    git(dir, ["branch", "topic", "main~1"]);
    const tip = (name: string) => git(dir, ["rev-parse", name]).stdout.trim();

    const tips = await branch_tips(dir, names, 2);

    expect(Object.fromEntries(tips)).toEqual(Object.fromEntries(resolved.map((name) => [name, tip(name)])));
    const runs = f.bridge.calls.filter((call) => call.cmd === "git_run");
    expect(runs.some((call) => call.args.args.includes("-D"))).toBe(false);
    if (names.length === 0) expect(runs).toEqual([]);
  });
});
