import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { run_card_action } from "../../../src/features/actions/run-card-action";
import { run_project_action } from "../../../src/features/actions/run-project-action";
import type { Action } from "../../../src/store/projects";
import { card_on_disk, enter, worktree_of, board_on_disk } from "../board/support/board-world";
import { add_origin, commit_file, commit_on_origin, GIT_STEPS, has_ref, run_git } from "../board/support/git-world";
import { card, use_action_world, with_actions } from "./support/action-world";
import { approved_card } from "../board/support/git-world";

const to_test: Action = { name: "To test", merge: "test" };

describe("merge runs", () => {
  const w = use_action_world();

  async function working_card(id: string) {
    const fields = await approved_card(w, id, ["api"]);
    return card(id, { ...fields, column: "review" });
  }

  it("commits the card's work, cuts the target from origin, merges in the action's worktree, pushes, detaches", async () => {
    const api = w.project.repos[0];
    const bare = await add_origin(w, api);
    await commit_on_origin(w, bare, "main", "origin.txt", "o\n");
    run_git(api.path, "fetch", "-q", "origin");
    run_git(api.path, "push", "-q", "origin", "origin/main:refs/heads/test");
    await with_actions(w, [to_test]);
    const c = await working_card("c0000001");
    for (const file of ["a", "b", "c"]) await fsp.writeFile(path.join(worktree_of(w, c.id), `${file}.txt`), "x\n");
    await enter(w, [c]);

    const records = await run_card_action(w.runs, c, to_test, w.log);

    expect(records.api.error).toBeUndefined();
    expect(records.api.sha).toBe(run_git(bare, "rev-parse", "test"));
    expect(w.said.map((line) => line.replace(/ · \d+\.\ds$/, " · Ns"))).toEqual([
      "commit 3 files · Ns",
      "fetch origin · Ns",
      "branch test from origin/test · Ns",
      "worktree add · Ns",
      "checkout test · Ns",
      "merge --ff-only origin/test · Ns",
      `merge ${c.branch} · Ns`,
      "push test · Ns",
    ]);
    expect(run_git(worktree_of(w, c.id), "log", "-1", "--format=%s")).toBe(`Card c0000001 (varnok c0000001)`);
    const merge_dir = path.join(w.f.root, "projects", w.project.id, "work", "_actions", "to-test", "api");
    expect(run_git(merge_dir, "rev-parse", "--abbrev-ref", "HEAD")).toBe("HEAD");
    const stored = (await card_on_disk(w, c.id))!;
    expect(stored.ranByAction?.["To test"].api).toMatchObject({ sha: records.api.sha });
    expect(Object.keys(stored.ranByAction!["To test"].api)).toEqual(["startedAt", "sha", "at"]);
    expect(stored.column).toBe("review");

    w.said.length = 0;
    const again = await run_card_action(w.runs, c, to_test, w.log);
    expect(again.api.error).toBeUndefined();
    expect(w.said).toContain("carried nothing, test already had it");
  }, GIT_STEPS.timeout);

  it("a commit of the card's work the backend will not run ends the run with its reason, merging nothing", async () => {
    await with_actions(w, [to_test]);
    const c = await working_card("c0000003");
    await fsp.writeFile(path.join(worktree_of(w, c.id), "a.txt"), "x\n");
    await enter(w, [c]);
    const refusal = `The worktree ${worktree_of(w, c.id)} has nothing staged to commit, so git commit was not run.`;
    w.f.bridge.fail = (cmd, args) => (cmd === "git_run" && args.args[0] === "commit" ? refusal : undefined);

    const records = await run_card_action(w.runs, c, to_test, w.log);

    expect(records.api.error).toBe(`Committing this card's work in api failed, so nothing was merged:\n${refusal}`);
    expect(has_ref(w.project.repos[0].path, "refs/heads/test")).toBe(false);
  }, GIT_STEPS.timeout);

  it("merges in the person's checkout when it is on the target, and refuses when it has tracked changes", async () => {
    const api = w.project.repos[0];
    await commit_file(api.path, "README.md", "hello\n");
    await with_actions(w, [{ name: "Into main", merge: "main" }]);
    const c = await working_card("c0000002");
    await enter(w, [c]);
    await fsp.writeFile(path.join(api.path, "README.md"), "changed\n");

    const refused = await run_card_action(w.runs, c, w.project.actions![0], w.log);
    expect(refused.api.sha).toBe("");
    expect(refused.api.error).toBe(`api is on main with uncommitted changes to tracked files:\nM README.md\nCommit or stash them before merging.`);
    expect(w.chrome.errors.map((line) => line.text)).toContain(refused.api.error);

    run_git(api.path, "checkout", "--", "README.md");
    const merged = await run_card_action(w.runs, c, w.project.actions![0], w.log);
    expect(merged.api.error).toBeUndefined();
    expect(w.said).toContain(`main is checked out in ${api.path}`);
    expect(run_git(api.path, "rev-parse", "main")).toBe(merged.api.sha);
    expect(run_git(api.path, "log", "-1", "--format=%s", "main")).toBe("work of c0000002");
  }, GIT_STEPS.timeout);

  it("a conflict is aborted and leaves the target as it was; a target that exists nowhere comes from the default branch", async () => {
    const api = w.project.repos[0];
    await with_actions(w, [to_test]);
    const c = await working_card("c0000003");
    await enter(w, [c]);
    run_git(api.path, "branch", "test", "main");
    const test_dir = path.join(w.f.home, "test-checkout");
    run_git(api.path, "worktree", "add", "-q", test_dir, "test");
    await commit_file(test_dir, "c0000003.txt", "theirs\n");
    run_git(api.path, "worktree", "remove", test_dir);
    const before = run_git(api.path, "rev-parse", "test");

    const records = await run_card_action(w.runs, c, to_test, w.log);
    expect(records.api.sha).toBe(before);
    expect(records.api.error).toMatch(new RegExp(`^Merging ${c.branch} into test in api conflicts, so nothing was changed:\\n.*CONFLICT`, "s"));
    expect(run_git(api.path, "rev-parse", "test")).toBe(before);

    const fresh = await working_card("c0000004");
    await enter(w, [fresh]);
    await with_actions(w, [{ name: "Stage", merge: "staging" }]);
    w.said.length = 0;
    const staged = await run_card_action(w.runs, fresh, { name: "Stage", merge: "staging" }, w.log);
    expect(staged.api.error).toBeUndefined();
    expect(w.said.some((line) => line.startsWith("branch staging from main · "))).toBe(true);
    expect(has_ref(api.path, "refs/heads/staging")).toBe(true);
  }, GIT_STEPS.timeout);

  it("a push the remote refuses keeps the merge and says nothing downstream ran", async () => {
    const api = w.project.repos[0];
    const bare = await add_origin(w, api);
    await fsp.writeFile(path.join(bare, "hooks", "pre-receive"), "#!/bin/sh\necho 'test is protected' >&2\nexit 1\n", { mode: 0o755 });
    await with_actions(w, [to_test]);
    const c = await working_card("c0000005");
    await enter(w, [c]);
    const records = await run_card_action(w.runs, c, to_test, w.log);
    expect(records.api.sha).toBe(run_git(api.path, "rev-parse", "test"));
    expect(records.api.error).toMatch(/^Merged, but pushing test failed\. The merge is on the branch; only the remote is behind:\n[\s\S]*test is protected[\s\S]*\nNothing downstream of test has run\.$/);
  }, GIT_STEPS.timeout);

  it("two runs of one action name wait for each other", async () => {
    await with_actions(w, [to_test]);
    const first = await working_card("c0000006");
    const second = await working_card("c0000007");
    await enter(w, [first, second]);
    const second_said: string[] = [];
    const runs = [run_card_action(w.runs, first, to_test, w.log), run_card_action(w.runs, second, to_test, { say: (line) => second_said.push(line) })];
    const [a, b] = await Promise.all(runs);
    expect([a.api.error, b.api.error]).toEqual([undefined, undefined]);
    expect(second_said[0]).toBe("waiting for To test to take test");
    expect(w.runs.merge_tails.size).toBe(0);
  }, GIT_STEPS.timeout);

  it("the project row merges `from` as origin has it, over the action's repos, and refuses a name git would not take", async () => {
    const api = w.project.repos[0];
    const bare = await add_origin(w, api);
    await commit_on_origin(w, bare, "main", "feature.txt", "f\n");
    run_git(bare, "branch", "release", "main");
    await with_actions(w, [{ name: "Release", merge: "test", from: " release ", showIn: ["project"] }]);
    await enter(w, []);
    const records = await run_project_action(w.runs, w.project.actions![0], w.log);
    expect(records.api.error).toBeUndefined();
    expect(w.said).toContain("merge origin/release · " + w.said.find((line) => line.startsWith("merge origin/release · "))!.split(" · ")[1]);
    expect((await board_on_disk(w)).ranByProjectAction?.Release.api.sha).toBe(records.api.sha);

    const bad: Action = { name: "Bad", merge: "--upload-pack=touch /tmp/x", from: "main" };
    const refused = await run_project_action(w.runs, bad, w.log);
    expect(refused.api).toMatchObject({ sha: "", error: "--upload-pack=touch /tmp/x is not a branch name git accepts." });
    const bad_from = await run_project_action(w.runs, { name: "Bad from", merge: "test", from: "-x" }, w.log);
    expect(bad_from.api.error).toBe("-x is not a branch name git accepts.");
  }, GIT_STEPS.timeout);
});
