import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { follow_repo_refs, watched_branches } from "../../../../src/features/board/polling/follow-repos";
import { card } from "../card-fixture";
import { ProjectSession } from "../../../../src/features/board/core/project-session";
import { board_on_disk, enter, save_board, use_board_world } from "../support/board-world";
import { approved_card, commit_file, GIT_STEPS, SETTLES } from "../support/git-world";

const w = use_board_world();
const A = "a0000001";
const B = "b0000002";

describe("watched_branches", () => {
  it("takes each repo's default branch, then the Approved cards' bases and targets there, once each", () => {
    const project = { id: "p", name: "P", repos: [{ name: "api", path: "/a", defaultBranch: "main" }, { name: "web", path: "/w", defaultBranch: "trunk" }] };
    const cards = [
      card("1", { column: "approved", targetByRepo: { api: "release" } }),
      card("2", { column: "approved", repos: ["api", "web"], baseByRepo: { api: "main", web: "develop" } }),
      card("3", { column: "review", baseByRepo: { api: "ignored" } }),
      card("4", { column: "approved", baseByRepo: { api: "--upload-pack=x" } }),
    ];
    expect(watched_branches(project, cards)).toEqual({ api: ["main", "release"], web: ["trunk", "develop"] });
  });
});

describe("follow_repo_refs", GIT_STEPS, () => {
  it("refreshes the Approved cards' staleness when a watched base moves", async () => {
    const api = w.project.repos[0].path;
    w.b.mark_opened(await enter(w, [card(A, await approved_card(w, A, ["api"]))]));
    const stop = follow_repo_refs(w.b);
    await vi.waitFor(() => expect(w.b.live.record(w.project.id, A).behind).toBe(0), SETTLES);

    await commit_file(api, "moved.txt", "moved\n");
    w.f.bridge.changed(path.join(api, ".git", "refs", "heads"));

    await vi.waitFor(() => expect(w.b.live.record(w.project.id, A).behind).toBe(1), SETTLES);
    stop();
  });

  it("keeps its watches for another project on the same repos, and refreshes once that project's opening has read the machine", async () => {
    const set_ups = () => w.f.bridge.calls.filter((call) => call.cmd === "git_run" && call.args.args.includes("--git-common-dir")).length;
    const first = await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    const stop = follow_repo_refs(w.b);
    await vi.waitFor(() => expect(set_ups()).toBe(1), SETTLES);
    // Nothing to refresh while the opening has not read the live state, which would drop the answers.
    expect(w.b.live.record(w.project.id, A).behind).toBeUndefined();
    w.b.mark_opened(first);
    await vi.waitFor(() => expect(w.b.live.record(w.project.id, A).behind).toBe(0), SETTLES);

    const other = { ...w.project, id: "aaaa0002", name: "Other" };
    await save_board(w, [card(B, await approved_card(w, B, ["api"], {}, other.id))], {}, other.id);
    const second = new ProjectSession(other, await board_on_disk(w, other.id));
    w.b.enter(second);
    w.b.mark_opened(second);
    await vi.waitFor(() => expect(w.b.live.record(other.id, B).behind).toBe(0), SETTLES);
    expect(set_ups()).toBe(1);
    stop();
  });

  it("says which repo it cannot watch", async () => {
    w.f.bridge.watch_error = "inotify is out of watches";
    await enter(w, [card(A, await approved_card(w, A, ["api"]))]);
    const stop = follow_repo_refs(w.b);
    await vi.waitFor(() =>
      expect(w.chrome.lines()).toEqual([
        "Could not watch api for base branch moves, so staleness will not update on its own there: inotify is out of watches",
      ]),
      SETTLES,
    );
    stop();
  });
});
