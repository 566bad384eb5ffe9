import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import type { UntrackedDiff } from "../../../src/backend/processes";
import { read_card_diff, reviewed_work } from "../../../src/features/review/diff-loading";
import { diff_file_path, file_stats, type DiffResult } from "../../../src/features/review/diff-records";
import { diff_scopes, diff_source } from "../../../src/features/review/diff-sources";
import { git, worktree_tree } from "../../git-backend";
import { too_large } from "../../../src/features/review/large-files";
import { file_row_detail } from "../../../src/features/review/pane-texts";
import type { Task } from "../../../src/store/board-types";
import { commit_all, run, use_review_world, write, type ReviewWorld } from "./review-world";

const summary = (result: DiffResult) => result.files.map((file) => `${diff_file_path(file)} ${file.type} +${file_stats(file).added} -${file_stats(file).removed}`);

describe("a card's diff", () => {
  const w = use_review_world();

  it("over fork holds committed, uncommitted and untracked work, never ignored files; commit holds only HEAD's", async () => {
    await write(w.worktree, "a.txt", "one\ntwo\nthree\n");
    await commit_all(w.worktree, "three");
    await write(w.worktree, "b.txt", "bee\nmore\n");
    await write(w.worktree, "new.txt", "fresh\nlines\n");
    await write(w.worktree, "debug.log", "ignored\n");
    const fork = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    expect(summary(fork)).toEqual(["a.txt modify +1 -0", "b.txt modify +1 -0", "new.txt add +2 -0"]);
    expect([fork.added, fork.removed]).toEqual([4, 0]);
    expect(summary(await read_card_diff(w.card, w.repo, w.worktree, "commit"))).toEqual(["a.txt modify +1 -0"]);
  });

  it("shows each kind of untracked file as an added file", async () => {
    await write(w.worktree, "bin.dat", new Uint8Array([0, 1, 2, 0]));
    await write(w.worktree, "run.sh", "#!/bin/sh\n", 0o755);
    await write(w.worktree, "empty", "");
    await write(w.worktree, "no newline", "last");
    await write(w.worktree, "ü.txt", "u\n");
    await write(w.worktree, "deep/er/x.txt", "deep\n");
    await fsp.symlink("a.txt", path.join(w.worktree, "link"));
    run(w.worktree, "init", "-q", "nested");
    await write(w.worktree, "nested/inside", "nested\n");
    const result = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    const by_path = new Map(result.files.map((file) => [diff_file_path(file), file]));
    expect([...by_path.keys()].sort()).toEqual(["bin.dat", "deep/er/x.txt", "empty", "link", "no newline", "run.sh", "ü.txt"]);
    expect(by_path.get("bin.dat")!.hunks).toEqual([]);
    expect(by_path.get("run.sh")!.newMode).toBe("100755");
    expect(by_path.get("link")!.newMode).toBe("120000");
    expect(by_path.get("link")!.hunks[0].changes[0].content).toBe("a.txt");
    expect(by_path.get("no newline")!.newEndingNewLine).toBe(false);
    expect(file_stats(by_path.get("ü.txt")!)).toEqual({ added: 1, removed: 0 });
    expect(run(w.worktree, "status", "--porcelain")).toContain("?? ");
  });

  it("over trunk measures from the default branch, and is not offered when the base is the default branch", async () => {
    run(w.repo.path, "branch", "dev", "main");
    await write(w.repo.path, "main-only.txt", "m\n");
    await commit_all(w.repo.path, "later on main");
    const card = { ...w.card, baseByRepo: { api: "dev" } };
    expect(diff_scopes(w.card, w.repo)).toEqual(["fork", "commit"]);
    expect(diff_scopes(card, w.repo)).toEqual(["fork", "trunk", "commit"]);
    expect(diff_scopes({ ...card, started: false }, w.repo)).toEqual(["fork", "trunk"]);
    await write(w.worktree, "c.txt", "see\n");
    expect(summary(await read_card_diff(card, w.repo, w.worktree, "trunk"))).toEqual(["c.txt add +1 -0"]);
  });

  it("reads a whole root commit, and fails with git's words when the fork point cannot be found", async () => {
    const orphan = { ...w.card, baseByRepo: { api: "nope" } };
    await expect(read_card_diff(orphan, w.repo, w.worktree, "fork")).rejects.toThrow(/--end-of-options nope -- exited 128\nfatal: bad revision 'nope'/);
    const head = run(w.worktree, "rev-parse", "HEAD");
    expect(await read_card_diff({ ...w.card, baseByRepo: {} }, w.repo, w.worktree, "fork")).toMatchObject({ files: [], added: 0, removed: 0, commit: head });
    run(w.worktree, "checkout", "-q", "--orphan", "fresh");
    run(w.worktree, "commit", "-q", "-m", "root");
    expect(summary(await read_card_diff(w.card, w.repo, w.worktree, "commit"))).toEqual([".gitignore add +1 -0", "a.txt add +2 -0", "b.txt add +1 -0"]);
  });

  it("reads only the branch's commits once the worktree is gone, and nothing once the branch is gone", async () => {
    await write(w.worktree, "a.txt", "one\n");
    await commit_all(w.worktree, "cut");
    await write(w.worktree, "uncommitted.txt", "lost\n");
    run(w.repo.path, "worktree", "remove", "--force", w.worktree);
    expect(summary(await read_card_diff(w.card, w.repo, w.worktree, "fork"))).toEqual(["a.txt modify +0 -1"]);
    expect(summary(await read_card_diff(w.card, w.repo, w.worktree, "commit"))).toEqual(["a.txt modify +0 -1"]);
    run(w.repo.path, "branch", "-D", "k1");
    expect((await read_card_diff(w.card, w.repo, w.worktree, "fork")).files).toEqual([]);
  });

  it.each<[string, (world: ReviewWorld) => Promise<Task>, (world: ReviewWorld, head: string) => string | undefined]>([
    ["the worktree's HEAD, uncommitted work and all", async (world) => {
      await write(world.worktree, "a.txt", "changed, not committed\n");
      return world.card;
    }, (_world, head) => head],
    ["the branch's tip once the worktree is gone", async (world) => {
      run(world.repo.path, "worktree", "remove", "--force", world.worktree);
      return world.card;
    }, (_world, head) => head],
    ["none once the branch is gone too", async (world) => {
      run(world.repo.path, "worktree", "remove", "--force", world.worktree);
      run(world.repo.path, "branch", "-D", "k1");
      return world.card;
    }, () => undefined],
    ["none for a landed card", async (world) => ({ ...world.card, started: false, landedByRepo: { api: { before: run(world.repo.path, "rev-parse", "main"), after: run(world.repo.path, "rev-parse", "main") } } }),
      () => undefined],
  ])("is read from a commit it answers: %s", async (_name, arrange, expected) => {
    await write(w.worktree, "c.txt", "see\n");
    await commit_all(w.worktree, "work");
    const head = run(w.worktree, "rev-parse", "HEAD");
    const card = await arrange(w);
    for (const scope of ["fork", "commit"] as const) {
      const diff = await read_card_diff(card, w.repo, w.worktree, scope);
      expect(diff.commit).toBe(expected(w, head));
      expect((await reviewed_work({ api: diff })).commits).toEqual(diff.commit === undefined ? {} : { api: head });
    }
  });

  it.each<[string, (dir: string) => () => string, "the worktree's" | null | undefined]>([
    ["named alike before and after the files were read: the worktree's tree", (dir) => () => worktree_tree(dir), "the worktree's"],
    ["named apart: null, for it changed while it was read", (dir) => {
      let calls = 0;
      return () => (calls++ === 0 ? "1".repeat(40) : worktree_tree(dir));
    }, null],
    ["not named: none", () => () => {
      throw new Error("index too large");
    }, undefined],
  ])("notes the tree of a worktree it read %s", async (_name, naming, expected) => {
    await write(w.worktree, "a.txt", "changed, not committed\n");
    await write(w.worktree, "new.txt", "untracked\n");
    w.f.bridge.commands.worktree_tree = naming(w.worktree);
    const diff = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    const trees = (await reviewed_work({ api: diff })).trees;
    expect(trees).toEqual(expected === undefined ? {} : { api: expected === null ? null : worktree_tree(w.worktree) });
    expect(summary(diff)).toEqual(["a.txt modify +1 -2", "new.txt add +1 -0"]);
  });

  it("answers the diff while the tree is still being named: a large file does not hold the pane up", async () => {
    await write(w.worktree, "new.txt", "untracked\n");
    const namings: ((tree: string) => void)[] = [];
    w.f.bridge.commands.worktree_tree = () => new Promise<string>((resolve) => namings.push(resolve));
    const diff = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    expect(summary(diff)).toEqual(["new.txt add +1 -0"]);
    const work = reviewed_work({ api: diff });
    for (const named of namings) named("7".repeat(40));
    expect((await work).trees).toEqual({ api: "7".repeat(40) });
  });

  it("names no tree of a card outside Review, where the pane offers no Approve", async () => {
    await write(w.worktree, "new.txt", "untracked\n");
    let named = 0;
    w.f.bridge.commands.worktree_tree = () => String(++named).repeat(40);
    const diff = await read_card_diff({ ...w.card, column: "development" }, w.repo, w.worktree, "fork");
    expect(named).toBe(0);
    expect(diff).not.toHaveProperty("tree");
    expect(summary(diff)).toEqual(["new.txt add +1 -0"]);
  });

  it("reads a landed card's merge in the repo's checkout: before..after, or since the default branch", async () => {
    const before = run(w.repo.path, "rev-parse", "main");
    await write(w.worktree, "landed.txt", "in\n");
    await commit_all(w.worktree, "work");
    run(w.repo.path, "merge", "-q", "--ff-only", "k1");
    const after = run(w.repo.path, "rev-parse", "main");
    const landed = { ...w.card, started: false, column: "done", landedByRepo: { api: { before, after } } };
    expect(diff_source(landed, w.repo, w.worktree)).toEqual({ kind: "commit", root: w.repo.path, rev: after });
    expect(summary(await read_card_diff(landed, w.repo, w.worktree, "fork"))).toEqual(["landed.txt add +1 -0"]);
    expect(summary(await read_card_diff(landed, w.repo, w.worktree, "trunk"))).toEqual([]);
    const neither = { ...w.card, started: false };
    expect(diff_source(neither, w.repo, w.worktree)).toBeUndefined();
    expect(await read_card_diff(neither, w.repo, w.worktree, "fork")).toEqual({ files: [], added: 0, removed: 0 });
  });

  /** Every answer's size that crossed the bridge from git, in bytes of text. */
  function answers_measured(): number[] {
    const sizes: number[] = [];
    for (const name of ["git_run", "git_untracked_diff"] as const) {
      const answer = w.f.bridge.commands[name];
      w.f.bridge.commands[name] = async (args) => {
        const result = await answer(args);
        sizes.push(JSON.stringify(result).length);
        return result;
      };
    }
    return sizes;
  }

  const MEGABYTES = 2 * 1024 * 1024;
  const many_lines = Array.from({ length: 6_000 }, (_, i) => `line ${i}`).join("\n") + "\n";
  it.each([
    { what: "a tracked file grown past the size limit", file: "a.txt", text: "one\ntwo\n" + "x".repeat(MEGABYTES), detail: ". · 2,048 KB · too large to show" },
    { what: "a tracked file with more changed lines than the limit", file: "b.txt", text: many_lines, detail: ". · 6,001 lines · too large to show" },
    { what: "an untracked file past the size limit", file: "huge.txt", text: "y".repeat(MEGABYTES), detail: ". · 2,048 KB · too large to show" },
    { what: "an untracked file with more lines than the limit", file: "deep/many.txt", text: many_lines, detail: "deep · 6,000 lines · too large to show" },
  ])("lists $what by its size as too large to show, and no large text crosses the bridge", async ({ file, text, detail }) => {
    await write(w.worktree, "small.txt", "small\n");
    await write(w.worktree, file, text);
    const sizes = answers_measured();
    const result = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    const by_path = new Map(result.files.map((diffed) => [diff_file_path(diffed), diffed]));
    expect([...by_path.keys()]).toEqual([file, "small.txt"].sort());
    expect(too_large(by_path.get(file)!)).toBeDefined();
    expect(by_path.get(file)!.hunks).toEqual([]);
    expect(file_row_detail(by_path.get(file)!)).toBe(detail);
    expect(summary(result)).toContain("small.txt add +1 -0");
    expect(Math.max(...sizes)).toBeLessThan(text.length / 4);
  });

  it("lists an untracked file the backend did not read for a link on its way as not readable, without text", async () => {
    await write(w.worktree, "small.txt", "small\n");
    const answer = w.f.bridge.commands.git_untracked_diff;
    w.f.bridge.commands.git_untracked_diff = async (args): Promise<UntrackedDiff> => ({
      ...((await answer(args)) as UntrackedDiff),
      notReadable: ["d/secret.txt"],
    });
    const result = await read_card_diff(w.card, w.repo, w.worktree, "fork");
    expect(result.files.map((file) => [diff_file_path(file), file_row_detail(file), file.hunks.length])).toEqual([
      ["d/secret.txt", "d · behind a link · not readable", 0],
      ["small.txt", ". · +1 −0", 1],
    ]);
  });

  it("lists a committed file past the size limit as too large once the worktree is gone, over the fork and the last commit", async () => {
    await write(w.worktree, "big.bin.txt", "z".repeat(MEGABYTES));
    await write(w.worktree, "a.txt", "one\n");
    await commit_all(w.worktree, "big");
    run(w.repo.path, "worktree", "remove", "--force", w.worktree);
    const sizes = answers_measured();
    for (const scope of ["fork", "commit"] as const) {
      const result = await read_card_diff(w.card, w.repo, w.worktree, scope);
      expect(result.files.map((diffed) => [diff_file_path(diffed), file_row_detail(diffed)])).toEqual([
        ["a.txt", ". · +0 −1"],
        ["big.bin.txt", ". · 2,048 KB · too large to show"],
      ]);
    }
    expect(Math.max(...sizes)).toBeLessThan(MEGABYTES / 4);
  });

  it("never reads a base or revision as an option", async () => {
    const card = { ...w.card, baseByRepo: { api: "--output=/tmp/x" } };
    await expect(read_card_diff(card, w.repo, w.worktree, "fork")).rejects.toThrow(/--end-of-options --output=\/tmp\/x -- exited/);
    expect(git(w.repo.path, ["status"]).code).toBe(0);
  });

  it("reads a base that is also the name of a file as the base", async () => {
    await write(w.worktree, "main", "a file named like the base\n");
    expect(summary(await read_card_diff(w.card, w.repo, w.worktree, "fork"))).toEqual(["main add +1 -0"]);
  });
});
