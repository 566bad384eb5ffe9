import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it } from "vitest";
import { remove_card_repo } from "../../../../src/features/board/cleanup/remove-repo";
import type { Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";
import { card_on_disk, enter, give_session, repo_in, set_project, started_fields, use_board_world, worktree_of } from "../support/board-world";
import { commit_file, GIT_STEPS, has_ref } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const BRANCH = `varnok/${A}-task`;

describe("remove_card_repo", GIT_STEPS, () => {
  it.each<[string, () => Promise<Partial<Task>>, string | undefined]>([
    ["a repo whose branch has three commits since its fork point stays", async () => {
      for (const file of ["a", "b", "c"]) await commit_file(worktree_of(w, A, "web"), `${file}.txt`, "x\n");
      return {};
    }, "web stays: its branch has 3 commits."],
    ["a repo with uncommitted changes stays", async () => {
      await fsp.writeFile(path.join(worktree_of(w, A, "web"), "loose.txt"), "x\n");
      return {};
    }, "web stays: it has uncommitted changes."],
    ["a repo whose base is gone stays", async () => ({ baseByRepo: { api: "main", web: "develop" } }), "web stays: develop is gone, so nothing says what its branch carries."],
    ["a repo without a fork point on record stays", async () => ({ baseByRepo: { api: "main" } }), "web stays: nothing records where it forked."],
    ["the first repo stays while the session runs in it", async () => ({ repos: ["web", "api"] }), "web stays: the session is running in its worktree."],
    ["a repo with nothing of its own is taken off", async () => ({}), undefined],
  ])("%s", async (_name, arrange, answer) => {
    const web = await repo_in(w.f, "web");
    await set_project(w, { ...w.project, repos: [...w.project.repos, web] });
    const started = await started_fields(w, A, ["api", "web"]);
    const changes = await arrange();
    const fields: Partial<Task> = {
      repos: ["api", "web"],
      baseByRepo: { api: "main", web: "main" },
      mergeOrder: ["web", "api"],
      reviewedCommitByRepo: { api: "a".repeat(40), web: "b".repeat(40) },
      ranByAction: { Lint: { web: { startedAt: 1 } }, Test: { api: { startedAt: 1 }, web: { startedAt: 2 } } },
      ...started,
      ...changes,
    };
    await enter(w, [card(A, { column: "review", ...fields })]);
    give_session(w, A, { sub: "idle", worktree: true, worktreesLeft: 2 });

    expect(await remove_card_repo(w.b, (await card_on_disk(w, A))!, "web")).toBe(answer);

    const after = (await card_on_disk(w, A))!;
    if (answer !== undefined) {
      expect(after.repos).toEqual(fields.repos);
      expect(fs.existsSync(worktree_of(w, A, "web"))).toBe(true);
      return;
    }
    expect(after).toMatchObject({ repos: ["api"], baseByRepo: { api: "main" }, mergeOrder: ["api"], ranByAction: { Test: { api: { startedAt: 1 } } }, lastActor: "you" });
    expect(after.reviewedCommitByRepo).toEqual({ api: "a".repeat(40) });
    expect(fs.existsSync(worktree_of(w, A, "web"))).toBe(false);
    expect(has_ref(web.path, `refs/heads/${BRANCH}`)).toBe(false);
  });

  it("keeps the only repo a card has", async () => {
    await enter(w, [card(A, { column: "review", ...(await started_fields(w, A)) })]);
    expect(await remove_card_repo(w.b, (await card_on_disk(w, A))!, "api")).toBe("api stays: it is the only repo left.");
  });
});
