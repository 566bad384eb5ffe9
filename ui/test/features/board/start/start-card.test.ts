import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { describe, expect, it, vi } from "vitest";
import { start_card } from "../../../../src/features/board/start/start-card";
import type { Task } from "../../../../src/store/board-types";
import { git } from "../../../git-backend";
import { card } from "../card-fixture";
import {
  append_log,
  card_on_disk,
  enter,
  repo_in,
  set_project,
  started_fields,
  use_board_world,
  worktree_of,
  type BoardWorld,
} from "../support/board-world";

const w = use_board_world();
const ID = "fa000001";
const PROJECT_DIR = () => path.join(w.f.root, "projects", w.project.id);

/** Adds a second repository "web" to the project; answers it. */
async function with_web(w: BoardWorld, setup?: string) {
  const web = await repo_in(w.f, "web", setup === undefined ? {} : { setup });
  await set_project(w, { ...w.project, repos: [...w.project.repos, web] });
  return web;
}

async function start(id = ID, actor: "you" | undefined = "you"): Promise<unknown> {
  const found = w.b.open_session()!.board.tasks.find((one) => one.id === id)!;
  return start_card(w.b, w.project, found, actor).then(
    () => undefined,
    (error: Error) => error,
  );
}

const head_of = (dir: string) => git(dir, ["rev-parse", "--abbrev-ref", "HEAD"]).stdout.trim();

describe("a first start", () => {
  it("cuts the branch in a worktree per repository, runs setup once, takes a free port and starts the agent", async () => {
    const web = await with_web(w, "  printf web > made.txt  ");
    await set_project(w, { ...w.project, repos: [{ ...w.project.repos[0], setup: "printf api > made.txt" }, web] });
    const holders = [card("fa000007", { column: "done", port: 14200 }), card("fa000008", { column: "review", port: 14202 })];
    await enter(w, [...holders, card(ID, { title: "Fix the login!", body: "Do it.", repos: ["api", "web"], baseByRepo: { api: "main", web: "main" }, stopped: true, agentDied: "x" })], { port: 14201 });

    expect(await start()).toBeUndefined();

    const branch = `varnok/${ID}-fix-the-login`;
    for (const repo of ["api", "web"]) {
      expect(head_of(worktree_of(w, ID, repo))).toBe(branch);
      expect(await fsp.readFile(path.join(worktree_of(w, ID, repo), "made.txt"), "utf8")).toBe(repo);
    }
    expect(await fsp.readFile(path.join(PROJECT_DIR(), "work", ID, ".setup-web"), "utf8")).toBe("printf web > made.txt\n");
    const saved = (await card_on_disk(w, ID))!;
    expect(saved).toMatchObject({ branch, started: true, port: 14203, lastActor: "you" });
    expect(saved.ranAt).toMatch(/^\d{4}-/);
    expect(saved).not.toHaveProperty("stopped");
    expect(saved).not.toHaveProperty("agentDied");
    expect(w.host.starts).toEqual([
      {
        task: ID,
        project: w.project.id,
        agent: "claude",
        cwd: worktree_of(w, ID, "api"),
        others: [worktree_of(w, ID, "web")],
        env: {
          VARNOK_TASK: ID,
          VARNOK_EVENTS: path.join(PROJECT_DIR(), "events"),
          VARNOK_PROJECT: PROJECT_DIR(),
          VARNOK_PORT: "14203",
          VARNOK_SCRATCH: path.join(PROJECT_DIR(), "work", ID, "_scratch"),
        },
        settings: path.join(PROJECT_DIR(), "hooks", `${ID}.json`),
        instructions: path.join(w.f.root, "agent-instructions.md"),
        mcp: path.join(w.f.root, "mcp.json"),
        prompt: "Do it.",
      },
    ]);
    expect(w.b.live.record(w.project.id, ID)).toMatchObject({ session: true, worktree: true, worktreesLeft: 2 });
    expect(w.b.live.snapshot().running).toBe(1);

    // A later start after the session ended runs no setup line again.
    w.host.sessions.clear();
    w.b.live.set_live(w.project.id, ID, { session: false });
    w.host.setups = [];
    expect(await start()).toBeUndefined();
    expect(w.host.setups).toEqual([]);
  });

  it("starts a Codex card with its hooks, each worktree sealed first, and a sandbox that keeps the person's repository read-only", async () => {
    await enter(w, [card(ID, { agent: "codex", title: "Fix it", body: "Go." })]);
    expect(await start()).toBeUndefined();

    const [only] = w.host.starts;
    expect(only.agent).toBe("codex");
    expect(only).not.toHaveProperty("settings");
    expect(only).not.toHaveProperty("mcp");
    const worktree = worktree_of(w, ID, "api");
    expect(w.host.sealed).toEqual([worktree]);
    expect(only.writable).toEqual([`${worktree}/.git`, path.join(PROJECT_DIR(), "work", ID, "_scratch")]);
    expect(only.readonly).toEqual([path.join(w.project.repos[0].path, ".git")]);
    // The agent reads its hooks from its Codex home: the start writes them.
    const hooks = JSON.parse(await fsp.readFile(path.join(w.f.root, "codex", "hooks.json"), "utf8"));
    expect(Object.keys(hooks.hooks)).toEqual(["SessionStart", "UserPromptSubmit", "PostToolUse", "Stop", "SessionEnd"]);
    expect(fs.existsSync(path.join(w.f.root, "bin", "varnok-hook"))).toBe(true);
  });

  it("adopts a session that still runs: nothing is checked or made, and a stopped mark goes", async () => {
    await enter(w, [card(ID, { column: "done", stopped: true })]);
    w.host.sessions.add(`varnok-${ID}`);
    const calls_before = w.f.bridge.calls.length;

    expect(await start()).toBeUndefined();

    const asked = w.f.bridge.calls.slice(calls_before).map((call) => call.cmd);
    expect(asked.filter((cmd) => ["versions", "git_run", "start_agent", "run_setup"].includes(cmd))).toEqual([]);
    expect(await card_on_disk(w, ID)).toMatchObject({ column: "done", resumed: true });
    expect(await card_on_disk(w, ID)).not.toHaveProperty("stopped");
    expect(w.b.live.record(w.project.id, ID).session).toBe(true);
  });

  it("does nothing for a second start while the first is under way", async () => {
    await enter(w, [card(ID)]);
    let open_gate!: () => void;
    w.host.start_gate = new Promise((resolve) => (open_gate = resolve));
    const first = start();
    await vi.waitFor(() => expect(w.f.bridge.calls.some((call) => call.cmd === "start_agent")).toBe(true));
    expect(await start()).toBeUndefined();
    open_gate();
    expect(await first).toBeUndefined();
    expect(w.host.starts).toHaveLength(1);
  });
});

describe("the worktree's branch and base", () => {
  /** A clone of a fresh repository, so "origin" exists; answers the upstream's path. */
  async function cloned(w: BoardWorld): Promise<string> {
    const upstream = w.project.repos[0].path;
    const clone = path.join(w.f.home, "src", "clone");
    expect(git(w.f.home, ["clone", "-q", upstream, clone]).code).toBe(0);
    git(clone, ["config", "user.email", "t@example.com"]);
    git(clone, ["config", "user.name", "t"]);
    await set_project(w, { ...w.project, repos: [{ name: "api", path: clone, defaultBranch: "main" }] });
    return upstream;
  }
  const commit = (dir: string, message: string) => git(dir, ["commit", "-q", "--allow-empty", "-m", message]);
  const rev = (dir: string, ref: string) => git(dir, ["rev-parse", ref]).stdout.trim();

  it("makes a base that exists nowhere from the default branch", async () => {
    await enter(w, [card(ID, { baseByRepo: { api: "release/7" } })]);
    expect(await start()).toBeUndefined();
    const repo = w.project.repos[0].path;
    expect(rev(repo, "release/7")).toBe(rev(repo, "main"));
    expect(rev(worktree_of(w, ID), "HEAD")).toBe(rev(repo, "main"));
  });

  it("moves a local base that is behind origin's forward before the branch is cut", async () => {
    const upstream = await cloned(w);
    const clone = w.project.repos[0].path;
    git(clone, ["branch", "dev", "main"]);
    git(upstream, ["checkout", "-q", "-b", "dev"]);
    commit(upstream, "ahead");
    await enter(w, [card(ID, { baseByRepo: { api: "dev" } })]);
    expect(await start()).toBeUndefined();
    expect(rev(clone, "dev")).toBe(rev(upstream, "dev"));
    expect(rev(worktree_of(w, ID), "HEAD")).toBe(rev(upstream, "dev"));
  });

  it("keeps a local base that has diverged from origin's", async () => {
    const upstream = await cloned(w);
    const clone = w.project.repos[0].path;
    git(clone, ["checkout", "-q", "-b", "dev"]);
    commit(clone, "local");
    git(clone, ["checkout", "-q", "main"]);
    git(upstream, ["checkout", "-q", "-b", "dev"]);
    commit(upstream, "remote");
    const local = rev(clone, "dev");
    await enter(w, [card(ID, { baseByRepo: { api: "dev" } })]);
    expect(await start()).toBeUndefined();
    expect(rev(clone, "dev")).toBe(local);
    expect(rev(worktree_of(w, ID), "HEAD")).toBe(local);
  });

  it("puts a reopened card's worktree back on its existing branch", async () => {
    const repo = w.project.repos[0].path;
    git(repo, ["branch", `varnok/${ID}-task`, "main"]);
    git(repo, ["checkout", "-q", `varnok/${ID}-task`]);
    commit(repo, "the card's work");
    git(repo, ["checkout", "-q", "main"]);
    await enter(w, [card(ID, { column: "done", branch: `varnok/${ID}-task`, ranAt: "2026-01-02T00:00:00.000Z", baseByRepo: { api: "nowhere" } })]);
    expect(await start()).toBeUndefined();
    expect(rev(worktree_of(w, ID), "HEAD")).toBe(rev(repo, `varnok/${ID}-task`));
    expect(git(repo, ["rev-parse", "--verify", "--quiet", "refs/heads/nowhere"]).code).not.toBe(0);
    expect(await card_on_disk(w, ID)).toMatchObject({ ranAt: "2026-01-02T00:00:00.000Z", resumed: true });
  });
});

describe("a start that fails", () => {
  const FAILURES: [string, Partial<Task>, string | RegExp][] = [
    ["a repository the project does not have", { repos: ["gone"], baseByRepo: { gone: "main" } }, "gone is not a repo in this project."],
    ["a branch checked out in the repository's own checkout", { branch: "main" }, /^main is already checked out at .*\/src\/api, so this task cannot have it\.$/],
    ["a branch git would read as an option", { branch: "--orphan" }, "--orphan is not a branch name git accepts."],
    ["a base git would read as an option", { baseByRepo: { api: "--upload-pack=touch pwned" } }, "--upload-pack=touch pwned is not a branch name git accepts."],
  ];

  it.each(FAILURES)("at %s makes nothing", async (_name, fields, text) => {
    await enter(w, [card(ID, fields)]);
    const error = (await start()) as Error;
    expect(error.message).toMatch(text);
    expect(fs.existsSync(worktree_of(w, ID))).toBe(false);
    expect(await card_on_disk(w, ID)).not.toHaveProperty("started");
    expect(w.host.starts).toEqual([]);
    const options_given = w.f.bridge.calls.filter((call) => call.cmd === "git_run" && call.args.args.some((arg: string) => arg.startsWith("--upload-pack") || arg === "--orphan"));
    expect(options_given).toEqual([]);
  });

  it("at the prerequisites, with the blocking problems, before any worktree", async () => {
    w.host.prereqs = { ...w.host.prereqs, claude: null };
    await enter(w, [card(ID, { agent: "claude" })]);
    const error = (await start()) as Error;
    expect(error.message).toBe("claude was not found. Varnok searched: /usr/local/bin:/usr/bin:/bin");
    expect(w.f.bridge.calls.some((call) => call.cmd === "git_run")).toBe(false);
    expect(fs.existsSync(worktree_of(w, ID))).toBe(false);
  });

  it("at a setup line: the text names the repository and command, and the next start runs only that repository's", async () => {
    await with_web(w, "echo oops >&2; exit 3");
    await set_project(w, { ...w.project, repos: [{ ...w.project.repos[0], setup: "true" }, w.project.repos[1]] });
    await enter(w, [card(ID, { repos: ["api", "web"], baseByRepo: { api: "main", web: "main" } })]);

    const error = (await start()) as Error;

    expect(error.message).toBe("web: `echo oops >&2; exit 3` exited non-zero, so nothing was started.\n\noops\n\nThe worktree is on disk. Fix it or the command, then try again.");
    expect(w.b.live.record(w.project.id, ID)).toEqual({ setupFailed: "echo oops >&2; exit 3 failed in web" });
    expect(await card_on_disk(w, ID)).toMatchObject({ started: true });
    expect(w.host.starts).toEqual([]);

    await set_project(w, { ...w.project, repos: [w.project.repos[0], { ...w.project.repos[1], setup: "true" }] });
    w.host.setups = [];
    expect(await start()).toBeUndefined();
    expect(w.host.setups).toEqual([{ cwd: worktree_of(w, ID, "web"), command: "true" }]);
    expect(w.b.live.record(w.project.id, ID)).not.toHaveProperty("setupFailed");
  });

  it("when the agent does not start, a first start leaves the card as it found it and the next start makes all again", async () => {
    await enter(w, [card(ID, { title: "Long task", body: "Do it." })]);
    w.host.start_failure = "/usr/bin/bash: Argument list too long (os error 7)";

    expect(((await start()) as Error).message).toBe("/usr/bin/bash: Argument list too long (os error 7)");

    const left = (await card_on_disk(w, ID))!;
    for (const key of ["started", "ranAt", "branch", "claudeSessionId", "codexSessionId"]) expect(left).not.toHaveProperty(key);
    expect(fs.existsSync(worktree_of(w, ID))).toBe(false);
    expect(w.b.live.record(w.project.id, ID).session).toBeFalsy();

    w.host.start_failure = undefined;
    expect(await start()).toBeUndefined();
    expect(head_of(worktree_of(w, ID))).toBe(`varnok/${ID}-long-task`);
    expect(await card_on_disk(w, ID)).toMatchObject({ started: true, branch: `varnok/${ID}-long-task` });
  });

  it("when the agent does not start, a card that had started keeps its worktree and its fields", async () => {
    await enter(w, [card(ID, { column: "development", ...(await started_fields(w, ID)) })]);
    const before = (await card_on_disk(w, ID))!;
    w.host.start_failure = "no agent slot is free";

    expect(((await start()) as Error).message).toBe("no agent slot is free");

    expect(await card_on_disk(w, ID)).toMatchObject({ started: true, branch: before.branch, ranAt: before.ranAt });
    expect(fs.existsSync(worktree_of(w, ID))).toBe(true);
  });

  it("when the first worktree is gone though the board counts it", async () => {
    await enter(w, [card(ID, { column: "development", started: true, branch: `varnok/${ID}-task` })]);
    w.b.live.set_live(w.project.id, ID, { worktree: true, worktreesLeft: 1 });
    const error = (await start()) as Error;
    expect(error.message).toBe(`${worktree_of(w, ID)} is not there, so no session was started.`);
  });
});

describe("resuming a conversation", () => {
  const hook = (name: string, session: string) => ({ at: 1_800_000_000, hook: { hook_event_name: name, session_id: session } });

  async function resumable(fields: Partial<Task>, log: object[]): Promise<void> {
    await enter(w, [card(ID, { column: "development", ...(await started_fields(w, ID)), claudeSessionId: "s-1", body: "Body.", ...fields })]);
    await append_log(w, ID, log);
  }

  it("sends the queued messages as one prompt and empties the queue", async () => {
    await resumable({ queued: ["one", "two", "three"] }, [hook("SessionStart", "s-1")]);
    expect(await start()).toBeUndefined();
    expect(w.host.starts[0]).toMatchObject({ resume: "s-1", prompt: "one\n\ntwo\n\nthree" });
    expect(await card_on_disk(w, ID)).not.toHaveProperty("queued");
    expect(w.b.live.resume_pending.has(ID)).toBe(false);
  });

  it("without queued messages waits for the resumed agent's start", async () => {
    await resumable({}, [hook("SessionStart", "s-1")]);
    expect(await start()).toBeUndefined();
    expect(w.host.starts[0]).toMatchObject({ resume: "s-1" });
    expect(w.host.starts[0]).not.toHaveProperty("prompt");
    expect(w.b.live.resume_pending.has(ID)).toBe(true);
  });

  it("puts the taken messages back in front of those queued meanwhile when the start fails", async () => {
    await resumable({ queued: ["one", "two"] }, [hook("SessionStart", "s-1")]);
    let open_gate!: () => void;
    w.host.start_gate = new Promise((resolve) => (open_gate = resolve));
    w.host.start_failure = "no agent slot is free";
    const failing = start();
    await vi.waitFor(() => expect(w.f.bridge.calls.some((call) => call.cmd === "start_agent")).toBe(true));
    await w.b.patch_card_in(w.project.id, ID, { queued: ["three"] });
    open_gate();

    expect(((await failing) as Error).message).toBe("no agent slot is free");
    expect((await card_on_disk(w, ID))!.queued).toEqual(["one", "two", "three"]);
  });

  it.each([
    ["the log's last live session when the stored one only ended", [hook("SessionStart", "s-0"), hook("SessionEnd", "s-1")], "s-0"],
    ["a fresh conversation with the body when no live session is left", [hook("SessionEnd", "s-1")], undefined],
  ])("takes %s", async (_name, log, resumed) => {
    await resumable({}, log);
    expect(await start()).toBeUndefined();
    const [only] = w.host.starts;
    if (resumed) expect(only).toMatchObject({ resume: resumed });
    else expect(only).toMatchObject({ prompt: "Body." });
    if (!resumed) expect(only).not.toHaveProperty("resume");
    const saved = (await card_on_disk(w, ID))!;
    expect(saved.claudeSessionId).toBe(resumed);
  });
});
