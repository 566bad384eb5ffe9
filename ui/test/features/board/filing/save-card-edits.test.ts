import * as path from "node:path";
import { beforeEach, describe, expect, it } from "vitest";
import type { BoardChrome } from "../../../../src/features/board";
import { BoardController } from "../../../../src/features/board/controller/board-controller";
import { ProjectSession } from "../../../../src/features/board/core/project-session";
import type { TaskFields } from "../../../../src/features/board/filing/file-card";
import { edit_changes, save_card_edits, STARTED_WHILE_EDITING } from "../../../../src/features/board/filing/save-card-edits";
import type { Task } from "../../../../src/store/board-types";
import { use_fixture } from "../../../fixture";
import { git, make_repo, serve_git } from "../../../git-backend";
import { card } from "../card-fixture";

const fields_of = (subject: Task, more: Partial<TaskFields> = {}): TaskFields => ({
  title: subject.title,
  ticket: subject.ticket ?? "",
  agent: subject.agent ?? "claude",
  model: subject.model ?? "",
  body: subject.body,
  ...(subject.branch ? { branch: subject.branch } : {}),
  repos: subject.repos,
  baseByRepo: subject.baseByRepo,
  startsAfter: subject.startsAfter ?? [],
  ...(subject.targetByRepo ? { targetByRepo: subject.targetByRepo } : {}),
  ...more,
});

describe("edit_changes", () => {
  const fresh = card("a1", { title: "Old", body: "Old", agent: "claude" });
  const started = card("s1", { title: "Old", body: "Old", started: true, branch: "varnok/s1-old", repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, targetByRepo: { web: "rel" } });

  it.each([
    ["nothing changed", fresh, fields_of(fresh), {}],
    ["a card that never started saves its filing fields", fresh, fields_of(fresh, { body: "New", model: "opus", agent: "codex", startsAfter: ["b1"], ticket: " T-1 " }), { ticket: "T-1", body: "New", agent: "codex", model: "opus", startsAfter: ["b1"] }],
    ["emptied waits and model are removed", { ...fresh, model: "opus", startsAfter: ["b1"] }, fields_of(fresh, { model: "", startsAfter: [] }), { model: undefined, startsAfter: undefined }],
    ["a started card keeps its body", started, fields_of(started, { title: "New", body: "New body" }), { title: "New" }],
    ["a target back to the base is removed", started, fields_of(started, { targetByRepo: undefined }), { targetByRepo: undefined }],
  ])("%s", (_, subject, fields, patch) => {
    expect(edit_changes(subject, fields, undefined, "claude").patch).toEqual(patch);
  });

  it("a started card's new target waits for its cut; so does the new ticket's target elsewhere", () => {
    const result = edit_changes(started, fields_of(started, { ticket: "T-2", targetByRepo: { web: "next" } }), "feature/{key}", "claude");
    expect(result.cuts).toEqual([
      { repo: "web", from: "rel", to: "next" },
      { repo: "api", from: "main", to: "feature/T-2" },
    ]);
    expect(result.patch).toEqual({ ticket: "T-2" });
    expect(result.started_meanwhile).toBe(false);
    expect(edit_changes(started, fields_of(started, { body: "x" }), undefined, "claude").started_meanwhile).toBe(true);
  });
});

describe("save_card_edits", () => {
  const f = use_fixture();
  let repo: string;
  let errors: [string, string | undefined][];
  let b: BoardController;

  beforeEach(async () => {
    serve_git(f.bridge);
    repo = await make_repo(path.join(f.home, "src/api"));
    git(repo, ["checkout", "-q", "-b", "varnok/s1-fix"]);
    git(repo, ["commit", "-q", "--allow-empty", "-m", "work"]);
    git(repo, ["checkout", "-q", "main"]);
    git(repo, ["commit", "-q", "--allow-empty", "-m", "main moved on"]);
    errors = [];
    const chrome = { report_error: (text: string, on?: string) => errors.push([text, on]), preferred_agent: () => "claude" } as unknown as BoardChrome;
    b = new BoardController(f.store, chrome);
  });

  const open = (tasks: Task[]) => {
    const project = { id: "p1", name: "P", repos: [{ name: "api", path: repo, defaultBranch: "main" }] };
    b.enter(new ProjectSession(project, { version: 2, tasks }));
  };

  it("cuts a new target at the card's fork point before saving it", async () => {
    const subject = card("s1", { started: true, branch: "varnok/s1-fix", column: "review" });
    open([subject]);
    await save_card_edits(b, "s1", fields_of(subject, { targetByRepo: { api: "release" } }));
    expect(errors).toEqual([]);
    const fork = git(repo, ["merge-base", "varnok/s1-fix", "main"]).stdout.trim();
    expect(git(repo, ["rev-parse", "release"]).stdout.trim()).toBe(fork);
    const saved = await f.store.boards.load_board("p1");
    expect(saved.tasks[0].targetByRepo).toEqual({ api: "release" });
    expect(saved.tasks[0].lastActor).toBe("you");
  });

  it("a cut git refuses is an error line, and the target stays as it was", async () => {
    const subject = card("s1", { started: true, branch: "varnok/missing", column: "review" });
    open([subject]);
    await save_card_edits(b, "s1", fields_of(subject, { targetByRepo: { api: "release" } }));
    expect(errors.map(([text, on]) => [text.startsWith("Could not cut the branch it merges into: "), on])).toEqual([[true, "s1"]]);
    expect(b.snapshot().board.tasks[0].targetByRepo).toBeUndefined();
  });

  it("reports an edit of the body that the start overtook, and saves the title", async () => {
    const subject = card("s1", { started: true, branch: "varnok/s1-fix", title: "Old" });
    open([subject]);
    await save_card_edits(b, "s1", fields_of(subject, { title: "New", body: "changed" }));
    expect(errors).toEqual([[STARTED_WHILE_EDITING, "s1"]]);
    expect([b.snapshot().board.tasks[0].title, b.snapshot().board.tasks[0].body]).toEqual(["New", ""]);
  });
});
