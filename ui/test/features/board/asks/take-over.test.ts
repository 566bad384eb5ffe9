import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { send_back_to_card } from "../../../../src/features/board/asks/send-back";
import { branch_and_check_out } from "../../../../src/features/board/asks/take-over";
import type { Repo } from "../../../../src/store/projects";
import { git } from "../../../git-backend";
import { card } from "../card-fixture";
import { card_on_disk, enter, use_board_world, worktree_of, type BoardWorld } from "../support/board-world";
import { commit_file, GIT_STEPS, run_git } from "../support/git-world";

const w = use_board_world();
const A = "3f2a9c1d";
const BRANCH = `varnok/${A}-fix-login`;

/** A started card on its branch "fix-login" with one commit of its own. */
async function taken_card(world: BoardWorld): Promise<void> {
  const api = world.project.repos[0];
  run_git(api.path, "worktree", "add", "-q", "-b", BRANCH, worktree_of(world, A), "main");
  await commit_file(worktree_of(world, A), "login.txt", "fixed\n");
  await enter(world, [card(A, { column: "review", started: true, ranAt: "2026-01-02T00:00:00Z", branch: BRANCH })]);
}

const tip = (repo: Repo, ref: string) => run_git(repo.path, "rev-parse", ref);
const exists = (repo: Repo, ref: string) => git(repo.path, ["rev-parse", "--verify", "--quiet", ref]).code === 0;

describe("Branch and check out", GIT_STEPS, () => {
  it.each<[string, (api: Repo) => Promise<void>, { error?: string; toast?: string; checked_out: string }]>([
    ["cuts fix-login at the card branch and checks it out", async () => undefined, { toast: "fix-login has the card's commits and is checked out.", checked_out: "fix-login" }],
    ["moves a fix-login cut earlier onto the card's new commits", async (api) => {
      run_git(api.path, "branch", "fix-login", "main");
    }, { toast: "fix-login has the card's commits and is checked out.", checked_out: "fix-login" }],
    ["refuses a fix-login that was never this card's", async (api) => {
      run_git(api.path, "switch", "-q", "--orphan", "fix-login");
      run_git(api.path, "commit", "-q", "--allow-empty", "-m", "unrelated");
      run_git(api.path, "switch", "-q", "main");
    }, {
      error: "fix-login already exists in api, and it does not contain the card's fork point. It is a name you already had, not one this card cut. Rename it or delete it, then press again.",
      checked_out: "main",
    }],
    ["refuses to move the branch under uncommitted changes to tracked files", async (api) => {
      run_git(api.path, "branch", "fix-login", "main");
      await commit_file(api.path, "readme.txt", "one\n");
      run_git(api.path, "branch", "-f", "fix-login", "main~1");
      await fsp.writeFile(path.join(api.path, "readme.txt"), "two\n");
    }, {
      error: `fix-login has to move onto ${BRANCH}, and your checkout has uncommitted changes to tracked files:\nM readme.txt\nMoving a branch needs a clean tree. Commit or stash them first.`,
      checked_out: "main",
    }],
  ])("%s", async (_name, arrange, expected) => {
    const api = w.project.repos[0];
    await taken_card(w);
    await arrange(api);
    const before = exists(api, "refs/heads/fix-login") ? tip(api, "fix-login") : undefined;

    await branch_and_check_out(w.b, (await card_on_disk(w, A))!);

    expect(w.chrome.lines(A)).toEqual(expected.error ? [expected.error] : []);
    expect(w.chrome.toasts).toEqual(expected.toast ? [{ action: "Branch and check out", reply: expected.toast }] : []);
    expect(run_git(api.path, "symbolic-ref", "--short", "HEAD")).toBe(expected.checked_out);
    if (expected.error) expect(exists(api, "refs/heads/fix-login") ? tip(api, "fix-login") : undefined).toBe(before);
    else expect(git(api.path, ["merge-base", "--is-ancestor", BRANCH, "fix-login"]).code).toBe(0);
    expect(w.b.snapshot().taken_over).toBe(expected.error === undefined);
  });
});

describe("Send back to the card", GIT_STEPS, () => {
  it.each<[string, (api: Repo) => Promise<void>, { error?: string; toast?: string; sent: boolean }]>([
    ["fast-forwards the card branch to the commits made on fix-login", async (api) => {
      await commit_file(api.path, "follow-up.txt", "by hand\n");
    }, { toast: `${BRANCH} now has fix-login's commits. The agent was not told.`, sent: true }],
    ["refuses when fix-login has nothing new", async () => undefined, { error: `fix-login has no commits that ${BRANCH} does not. Nothing to send back.`, sent: false }],
    ["refuses when the card branch moved on meanwhile", async (api) => {
      await commit_file(api.path, "follow-up.txt", "by hand\n");
      await commit_file(worktree_of(w, A), "agent.txt", "by the agent\n");
    }, { error: `Rebase fix-login onto ${BRANCH}, then send it back.`, sent: false }],
  ])("%s", async (_name, arrange, expected) => {
    const api = w.project.repos[0];
    await taken_card(w);
    await branch_and_check_out(w.b, (await card_on_disk(w, A))!);
    w.chrome.toasts = [];
    await arrange(api);
    const card_tip = tip(api, BRANCH);

    await send_back_to_card(w.b, (await card_on_disk(w, A))!);

    const lines = w.chrome.lines(A);
    if (expected.error) expect(lines).toEqual([expect.stringContaining(expected.error)]);
    else expect(lines).toEqual([]);
    expect(w.chrome.toasts).toEqual(expected.toast ? [{ action: "Send back to the card", reply: expected.toast }] : []);
    expect(tip(api, BRANCH) !== card_tip).toBe(expected.sent);
    if (expected.sent) expect(tip(api, BRANCH)).toBe(tip(api, "fix-login"));
  });
});
