import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { base_drift } from "../../../../src/features/board/landing/base-drift";
import { card_drifts } from "../../../../src/features/board/landing/card-drifts";
import { DriftCache } from "../../../../src/features/board/landing/drift-cache";
import type { Task } from "../../../../src/store/board-types";
import type { Project } from "../../../../src/store/projects";
import { use_fixture } from "../../../fixture";
import { make_repo, serve_git } from "../../../git-backend";
import { card } from "../card-fixture";
import { GIT_STEPS, run_git } from "../support/git-world";

const f = use_fixture();

/** Checks out `branch` (made at `from` when given), writes the files (null removes one) and commits whatever changed. */
async function commit_on(dir: string, branch: string, files: Record<string, string | null>, from?: string): Promise<void> {
  if (from !== undefined) run_git(dir, "checkout", "-q", "-b", branch, from);
  else run_git(dir, "checkout", "-q", branch);
  for (const [file, text] of Object.entries(files)) {
    const at = path.join(dir, file);
    if (text === null) await fsp.rm(at);
    else {
      await fsp.mkdir(path.dirname(at), { recursive: true });
      await fsp.writeFile(at, text);
    }
  }
  run_git(dir, "add", "-A");
  run_git(dir, "commit", "-q", "--allow-empty", "-m", `on ${branch}`);
}

const LINES = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n";

/**
 * Histories the cards' branches and their base main can have: each answers the card branches
 * to check (the card "plain" has a file of its own and nothing else), and the case names what
 * git is asked beyond the walk: merge-tree where the paths alone cannot tell that the sides
 * stay apart, and rev-list where the walk cannot count.
 */
const histories: [string, (dir: string) => Promise<string[]>, string[]][] = [
  ["cards forked at different points while the base moved on other files", async (dir) => {
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    run_git(dir, "branch", "second", "main");
    await commit_on(dir, "main", { "m2.txt": "m2\n", "lib/m2.txt": "m2\n", A: "a file named as a status\n", "odd folder/ü x.txt": "odd\n" });
    await commit_on(dir, "second", { "second.txt": "second\n" });
    return ["plain", "second"];
  }, []],
  ["the base changed a line the card changed too", async (dir) => {
    await commit_on(dir, "card", { "shared.txt": LINES.replace("1\n", "card\n") }, "main");
    await commit_on(dir, "main", { "shared.txt": LINES.replace("1\n", "base\n") });
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["both sides changed one file far apart", async (dir) => {
    await commit_on(dir, "card", { "shared.txt": LINES.replace("10\n", "card\n") }, "main");
    await commit_on(dir, "main", { "shared.txt": LINES.replace("1\n", "base\n") });
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["the card made a file where the base made a folder", async (dir) => {
    await commit_on(dir, "card", { thing: "a file\n" }, "main");
    await commit_on(dir, "main", { "thing/inside.txt": "a folder\n" });
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["the base moved a folder the card added a file to", async (dir) => {
    await commit_on(dir, "card", { "lib/three.txt": "three\n" }, "main");
    run_git(dir, "checkout", "-q", "main");
    run_git(dir, "mv", "lib", "moved");
    run_git(dir, "commit", "-q", "-m", "move lib");
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["the base deleted a file the card did not touch", async (dir) => {
    await commit_on(dir, "card", { "lib/one.txt": "card's one\n" }, "main");
    await commit_on(dir, "main", { "top.txt": null });
    return ["plain", "card"];
  }, []],
  ["the base took in a side branch", async (dir) => {
    await commit_on(dir, "side", { "s1.txt": "s1\n" }, "main");
    await commit_on(dir, "side", { "s2.txt": "s2\n" });
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    await commit_on(dir, "late", { "late.txt": "late\n" }, "main");
    run_git(dir, "checkout", "-q", "main");
    run_git(dir, "merge", "-q", "--no-ff", "--no-edit", "side");
    return ["plain", "late"];
  }, []],
  ["the card took in its base, then the base moved again", async (dir) => {
    await commit_on(dir, "card", { "card.txt": "card\n" }, "main");
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    run_git(dir, "checkout", "-q", "card");
    run_git(dir, "merge", "-q", "--no-edit", "main");
    await commit_on(dir, "main", { "m2.txt": "m2\n" });
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["the card and its base took in each other's commits crosswise", async (dir) => {
    await commit_on(dir, "card", { "card.txt": "card\n" }, "main");
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    run_git(dir, "branch", "main-then", "main");
    run_git(dir, "merge", "-q", "--no-ff", "--no-edit", "card");
    run_git(dir, "checkout", "-q", "card");
    run_git(dir, "merge", "-q", "--no-ff", "--no-edit", "main-then");
    await commit_on(dir, "main", { "m2.txt": "m2\n" });
    return ["plain", "card"];
  }, ["merge-tree"]],
  ["a card without commits of its own, and one that holds all of its base", async (dir) => {
    run_git(dir, "branch", "idle", "main");
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    await commit_on(dir, "ahead", { "ahead.txt": "ahead\n" }, "main");
    return ["plain", "idle", "ahead"];
  }, []],
  ["a card whose branch shares no history with its base", async (dir) => {
    run_git(dir, "checkout", "-q", "--orphan", "alone");
    run_git(dir, "rm", "-rfq", ".");
    await fsp.writeFile(path.join(dir, "alone.txt"), "alone\n");
    run_git(dir, "add", "alone.txt");
    run_git(dir, "commit", "-q", "-m", "alone");
    return ["plain", "alone"];
  }, ["merge-tree", "rev-list"]],
];

describe("the drift of many cards in a repo", GIT_STEPS, () => {
  it.each(histories)("is what asking card by card gives: %s", async (_name, arrange, asks) => {
    serve_git(f.bridge);
    const dir = await make_repo(`${f.home}/api`);
    await commit_on(dir, "main", { "shared.txt": LINES, "lib/one.txt": "one\n", "lib/two.txt": "two\n", "top.txt": "top\n" });
    await commit_on(dir, "plain", { "plain.txt": "plain\n" }, "main");
    const branches = await arrange(dir);
    run_git(dir, "checkout", "-q", "main");
    const project: Project = { id: "p0000001", name: "P", repos: [{ name: "api", path: dir, defaultBranch: "main" }] };
    const cards: Task[] = branches.map((branch, index) => card(`c000000${index}`, { branch, column: "approved" }));
    const expected = new Map<string, unknown>();
    for (const one of cards) expected.set(one.id, await base_drift(dir, one, "api"));
    const listed = run_git(dir, "for-each-ref", "--format=%(refname) %(objectname)", "refs/heads").split("\n");
    const tips = new Map([["api", new Map(listed.map((line) => line.split(" ") as [string, string]))]]);
    const before = f.bridge.calls.length;

    const drifts = await card_drifts(project, cards, tips, new DriftCache());

    for (const one of cards) expect([one.branch, drifts.get(one.id)?.get("api")]).toEqual([one.branch, expected.get(one.id)]);
    const runs = f.bridge.calls.slice(before).map((call) => call.args.args[0] as string);
    expect([...new Set(runs.filter((run) => ["merge-tree", "rev-list"].includes(run)))].sort()).toEqual(asks);
  });

  it("asks git only about pairs of commits it has not worked out before", async () => {
    serve_git(f.bridge);
    const dir = await make_repo(`${f.home}/api`);
    await commit_on(dir, "one", { "one.txt": "one\n" }, "main");
    await commit_on(dir, "two", { "two.txt": "two\n" }, "main");
    await commit_on(dir, "main", { "m1.txt": "m1\n" });
    const project: Project = { id: "p0000001", name: "P", repos: [{ name: "api", path: dir, defaultBranch: "main" }] };
    const cards = ["one", "two"].map((branch, index) => card(`c000000${index}`, { branch, column: "approved" }));
    const tip = (ref: string) => run_git(dir, "rev-parse", ref);
    const tips = () => new Map([["api", new Map(["main", "one", "two"].map((name) => [`refs/heads/${name}`, tip(name)]))]]);
    const cache = new DriftCache();
    await card_drifts(project, cards, tips(), cache);
    cache.settle();
    const before = f.bridge.calls.length;

    const again = await card_drifts(project, cards, tips(), cache);

    expect(f.bridge.calls.length).toBe(before);
    expect(again.get("c0000000")?.get("api")).toEqual({ behind: 1, conflicts: false });
  });
});
