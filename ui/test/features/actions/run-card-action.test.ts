import * as fsp from "node:fs/promises";
import { beforeEach, describe, expect, it } from "vitest";
import { branch_facts, card_action_refusal } from "../../../src/features/actions/availability";
import { card_merge_branch } from "../../../src/features/actions/branch-facts";
import { run_card_action } from "../../../src/features/actions/run-card-action";
import { run_project_action } from "../../../src/features/actions/run-project-action";
import { card_window_died } from "../../../src/features/actions/window-deaths";
import type { Action } from "../../../src/store/projects";
import { board_on_disk, card_on_disk, enter, repo_in, started_fields, worktree_of } from "../board/support/board-world";
import { GIT_STEPS, run_git } from "../board/support/git-world";
import { card, use_action_world, with_actions } from "./support/action-world";
import { FakeWindows } from "./support/fake-windows";

const serve: Action = { kind: "command", name: "Serve", command: "npm start -- --port $VARNOK_PORT" };
const deploy: Action = { kind: "command", name: "Deploy", command: "deploy $Env $Version", params: [{ name: "Env" }, { name: "Version", default: "1.0" }] };

describe("card runs", () => {
  const w = use_action_world();
  let windows: FakeWindows;
  beforeEach(() => {
    windows = new FakeWindows(w.f.bridge);
  });

  it.each([
    ["a card that never started", { column: "backlog" }, { name: "Ship", merge: "main" }, "The card has never started, so it has no worktree and no branch for Ship."],
    ["a command of a repo the card does not span", { started: true, repos: ["web"] }, { ...serve, repo: "api" }, "Serve runs in api, which the card does not span."],
    ["a card with no worktree left", { ranAt: "2026-01-01T00:00:00Z", branch: "varnok/gone" }, serve, "The card has no worktree left, so there is nowhere to run Serve."],
    ["a card with no branch left", { ranAt: "2026-01-01T00:00:00Z", branch: "varnok/gone" }, { name: "Ship", merge: "main" }, "The card has no branch left, so Ship has nothing to run against."],
  ])("refuses %s", async (_what, fields, action, text) => {
    const web = await repo_in(w.f, "web");
    await with_actions(w, [action as Action], { repos: [...w.project.repos, web] });
    const c = card("c1000001", { repos: ["api", "web"], ...fields } as never);
    await enter(w, [c]);
    expect(await card_action_refusal(w.project, c, action as Action)).toBe(text);
  });

  it("a refused run says its text once, records it for every repo at one moment and shows it with the card", async () => {
    await with_actions(w, [deploy]);
    await enter(w, [card("c1000002", await started_fields(w, "c1000002"))]);
    const records = await run_card_action(w.runs, card("c1000002"), deploy, w.log);
    const text = "Deploy asks for Env, and nothing filled it in. Nobody types on a column's arrival, so give it a default on the Actions tab or press the button yourself.";
    expect(records.api).toEqual({ startedAt: records.api.startedAt, error: text, at: records.api.startedAt });
    expect(w.said).toEqual([text]);
    expect(w.chrome.errors).toEqual([{ text, card: "c1000002" }]);
    expect((await card_on_disk(w, "c1000002"))?.ranByAction?.Deploy).toEqual(records);
  });

  it("a run whose repos came out empty records nothing and says nothing", async () => {
    const none: Action = { name: "Docs", merge: "main", repos: ["docs"] };
    await with_actions(w, [none]);
    await enter(w, [card("c1000003", await started_fields(w, "c1000003"))]);
    expect(await run_card_action(w.runs, card("c1000003"), none, w.log)).toEqual({});
    expect((await card_on_disk(w, "c1000003"))?.ranByAction).toBeUndefined();
    expect(w.said).toEqual([]);
  });

  it("a command opens its window in the card's worktree with the run's variables and params, and gives the card a port", async () => {
    await with_actions(w, [deploy], { env: { API: "http://localhost:$VARNOK_PORT", Env: "overridden by the param" } });
    const started = await started_fields(w, "c1000004");
    await enter(w, [card("c1000004", started)]);
    const records = await run_card_action(w.runs, card("c1000004"), deploy, w.log, { Env: "prod", Version: "" });
    const window = windows.windows.get("deploy-c1000004")!;
    const port = (await card_on_disk(w, "c1000004"))!.port!;
    expect(window).toMatchObject({ cwd: worktree_of(w, "c1000004"), command: "deploy $Env $Version", watched: { project: w.project.id, log: "c1000004" } });
    expect(window.env).toMatchObject({ VARNOK_TASK: "c1000004", VARNOK_PORT: String(port), API: `http://localhost:${port}`, Env: "prod", Version: "1.0" });
    expect(records.api).toMatchObject({ session: "varnok-actions", window: "deploy-c1000004", pane: "run-1" });
    expect(Object.keys(records.api)).toEqual(["startedAt", "session", "window", "pane", "at"]);
    expect(w.said).toEqual(["Env=prod Version=1.0 deploy $Env $Version · deploy-c1000004 window"]);
  });

  it("a line that ends at once: well, it has no pane; badly, its error", async () => {
    await with_actions(w, [serve]);
    await enter(w, [card("c1000005", await started_fields(w, "c1000005"))]);
    windows.opened = { dead: true, status: "0" };
    const well = await run_card_action(w.runs, card("c1000005"), serve, w.log);
    expect(Object.keys(well.api)).toEqual(["startedAt", "session", "window", "at"]);
    windows.opened = { dead: true, status: "1", output: "Error: listen EADDRINUSE\n" };
    const badly = await run_card_action(w.runs, card("c1000005"), serve, w.log);
    const port = (await card_on_disk(w, "c1000005"))!.port;
    expect(badly.api.error).toBe(
      `Running ${serve.command} exited 1 straight away:\nError: listen EADDRINUSE\nPort ${port} is this run's alone. Nothing else on the board is given it, so what holds it is a leftover of an earlier run.`,
    );
    // The window that ended well stays for its terminal to be shown; the failed one's output is in its error.
    expect(windows.killed).toEqual(["run-2"]);
  });

  it("a window's end settles its record: a good end only drops the pane, a bad one adds its error and an error line", async () => {
    await with_actions(w, [serve]);
    await enter(w, [card("c1000006", await started_fields(w, "c1000006"))]);
    const records = await run_card_action(w.runs, card("c1000006"), serve, w.log);
    windows.end("serve-c1000006", "1", Array.from({ length: 30 }, (_, i) => `out ${i}`).join("\n"));
    const died = { window: "serve-c1000006", pane: "run-1", status: "1", signal: "" };
    await card_window_died(w.runs, w.project.id, "c1000006", Math.round(records.api.startedAt / 1000) + 95, died);
    const record = (await card_on_disk(w, "c1000006"))!.ranByAction!.Serve.api;
    expect(record.pane).toBeUndefined();
    expect(record.error).toMatch(/^Serve exited 1 after 1m:\nout 10\n[\s\S]*\nout 29$/);
    expect(w.chrome.errors.at(-1)).toEqual({ text: record.error, card: "c1000006" });
    expect(windows.killed).toEqual([]);

    await run_card_action(w.runs, card("c1000006"), serve, w.log);
    windows.end("serve-c1000006", "", "");
    await card_window_died(w.runs, w.project.id, "c1000006", 0, { ...died, pane: "run-2", status: "", signal: "int" });
    expect(Object.keys((await card_on_disk(w, "c1000006"))!.ranByAction!.Serve.api)).toEqual(["startedAt", "session", "window", "at"]);
  });

  it("a borrowing card: its branch or the non-default branch it landed on", async () => {
    const started = await started_fields(w, "c1000007");
    run_git(w.project.repos[0].path, "worktree", "remove", worktree_of(w, "c1000007"));
    const lent = card("c1000007", { ...started, started: false, column: "done" });
    expect(await branch_facts(w.project, lent)).toEqual({ mergeBranch: true, runBranch: true });
    expect(await card_merge_branch(w.project.repos[0], lent)).toEqual({ branch: started.branch, ref: started.branch, landed: false, where: "local" });

    run_git(w.project.repos[0].path, "branch", "test", started.branch!);
    const landed = { ...lent, targetByRepo: { api: "test" }, mergeStateByRepo: { api: "merged" as const } };
    expect(await card_merge_branch(w.project.repos[0], landed)).toEqual({ branch: "test", ref: "test", landed: true, where: "local" });
    run_git(w.project.repos[0].path, "branch", "-D", started.branch!);
    expect(await branch_facts(w.project, { ...landed })).toEqual({ mergeBranch: true, runBranch: true });
    expect(await branch_facts(w.project, { ...lent })).toEqual({ mergeBranch: false, runBranch: false });
  }, GIT_STEPS.timeout);

  it("the project row runs in the project's own worktree, set up once, and records on the board", async () => {
    await with_actions(w, [{ ...serve, showIn: ["project"] }], {
      repos: [{ ...w.project.repos[0], setup: "echo set > made.txt" }],
    });
    await enter(w, []);
    const records = await run_project_action(w.runs, { ...serve, showIn: ["project"] }, w.log);
    const window = windows.windows.get(`serve-${w.project.id}`)!;
    expect(window.cwd).toBe(`${w.f.root}/projects/${w.project.id}/work/_project/_repos/api`);
    expect(await fsp.readFile(`${window.cwd}/made.txt`, "utf8")).toBe("set\n");
    expect(window.watched).toEqual({ project: w.project.id, log: "_project" });
    expect(window.env).toMatchObject({ VARNOK_PROJECT: `${w.f.root}/projects/${w.project.id}`, VARNOK_REPOS: w.project.repos[0].path });
    expect(w.said[0]).toBe("echo set > made.txt · api");
    expect((await board_on_disk(w)).ranByProjectAction?.Serve).toEqual(records);
    expect((await board_on_disk(w)).port).toBe(Number(window.env.VARNOK_PORT));
  }, GIT_STEPS.timeout);

  it("a project-row prompt asks the assistant through its seam, which says when there is none", async () => {
    const ask: Action = { kind: "prompt", name: "Plan", prompt: "Plan $Week", params: [{ name: "Week", default: "1" }], showIn: ["project"] };
    await with_actions(w, [ask]);
    await enter(w, []);
    const refused = await run_project_action(w.runs, ask, w.log);
    expect(refused.api.error).toBe("Plan asks the project assistant, which is not available in this build yet.");
    w.b.extensions.ask_assistant = async (_project, action, text, say) => {
      say("asked the project assistant");
      return { reply: `${action.name}: ${text}` };
    };
    const answered = await run_project_action(w.runs, ask, w.log, { Week: "12" });
    expect(answered.api.reply).toBe("Plan: Plan 12");
    expect(w.said.at(-1)).toBe("asked the project assistant");
    expect(w.chrome.toasts.at(-1)).toEqual({ action: "Plan", reply: "Plan: Plan 12" });
  });
});
