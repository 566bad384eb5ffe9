import * as fs from "node:fs";
import * as fsp from "node:fs/promises";
import * as path from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { WindowActions } from "../../../../src/features/actions/window-actions";
import { install_agent_files } from "../../../../src/store/agent/install";
import type { Action } from "../../../../src/store/projects";
import { card_now, enter, started_fields, worktree_of } from "../../board/support/board-world";
import { run_git } from "../../board/support/git-world";
import { BACKEND_BUILT, start_real_backend, type RealBackend } from "../../../real-backend";
import { card, use_action_world, with_actions } from "../support/action-world";

const STREAMS = path.join(import.meta.dirname, "..", "streams");
const notes: Action = { kind: "prompt", name: "Notes", prompt: "Write notes for $Version", params: [{ name: "Version", default: "2.0" }] };
const codex_notes: Action = { ...notes, agent: "codex", model: "gpt-5-codex" };

interface AgentStart {
  argv: string[];
  env: Record<string, string>;
  cwd: string;
}

describe.skipIf(!BACKEND_BUILT)("prompt turns through the real backend and the fake agents", () => {
  const w = use_action_world();
  let backend: RealBackend;
  let actions: WindowActions;
  let uninstall: () => void;
  beforeEach(async () => {
    backend = await start_real_backend(w.f);
    actions = new WindowActions(w.b, w.window);
    uninstall = actions.install();
    await install_agent_files(w.f.store.root);
  }, 60_000);
  afterEach(async () => {
    uninstall();
    await backend.stop();
  }, 30_000);

  async function stream(card_id: string, lines: string[] | string): Promise<void> {
    const text = typeof lines === "string" ? await fsp.readFile(path.join(STREAMS, lines), "utf8") : lines.join("\n") + "\n";
    await fsp.writeFile(path.join(backend.agent_dir, `${card_id}.stream`), text);
  }

  function starts(card_id: string): AgentStart[] {
    const file = path.join(backend.agent_dir, `${card_id}.json`);
    return fs.existsSync(file) ? JSON.parse(fs.readFileSync(file, "utf8")) : [];
  }

  async function run(action: Action, id: string, fields = {}) {
    await with_actions(w, [action], { env: { API_TOKEN: "s3cret-token" } });
    await enter(w, [card(id, { ...(await started_fields(w, id)), ...fields })]);
    return actions.cards.run_on(card_now(w, id)!, action);
  }

  it("a Claude Code turn: its lines in the live panel, its result as the reply and a toast", async () => {
    await stream("c3000001", "claude-turn.jsonl");
    const records = await run(notes, "c3000001");
    expect(records.api).toEqual({ startedAt: records.api.startedAt, reply: "Release notes written.", at: records.api.at });
    expect(actions.cards.snapshot().live.c3000001).toMatchObject({
      state: "done",
      lines: ["started · claude-sonnet-4-5", "Let me look at the diff first.", "● get_diff 3fa2b1c9", '⎿ {"repos":[]}', "● Bash npm test"],
    });
    expect(w.chrome.toasts).toEqual([{ action: "Notes", reply: "Release notes written." }]);
    const [start] = starts("c3000001");
    expect(start.cwd).toBe(worktree_of(w, "c3000001"));
    // The prompt goes on the turn's input, never on its command line.
    expect(start.argv.slice(-2)).toEqual(["--allowedTools", "mcp__varnok__*"]);
    expect(fs.readFileSync(path.join(backend.agent_dir, "c3000001.log"), "utf8")).toContain(`turn 'Write notes for 2.0'`);
    expect(start.env).toMatchObject({ VARNOK_ROLE: "action", VARNOK_TASK: "c3000001", API_TOKEN: "s3cret-token" });
  }, 90_000);

  it("a Codex turn that fails: the failure's message, its error lines; the project's variables never on its command line", async () => {
    await stream("c3000002", [...fs.readFileSync(path.join(STREAMS, "codex-turn.jsonl"), "utf8").trim().split("\n"), "!err rate limited", "!exit 1"]);
    const records = await run(codex_notes, "c3000002");
    expect(records.api).toMatchObject({ reply: "All good.", error: "Notes ended in usage limit reached:\nrate limited" });
    expect(w.chrome.errors.at(-1)).toEqual({ text: "Notes ended in usage limit reached:\nrate limited\n\nAll good.", card: "c3000002" });
    const [start] = starts("c3000002");
    expect(start.argv.slice(0, 4)).toEqual(["exec", "--json", "--sandbox", "workspace-write"]);
    expect(start.argv.join(" ")).not.toContain("s3cret-token");
    expect(start.argv.join(" ")).toContain("mcp_servers.varnok.env.VARNOK_TASK=");
    expect(start.env.API_TOKEN).toBe("s3cret-token");
  }, 90_000);

  it.each([
    ["output without a result", ["plain words", "!err warn 1", "!exit 0"], "Notes exited 0 without an answer Varnok could read:\nwarn 1"],
    ["a launch the backend refuses", undefined, "Notes could not start: not a model: -x"],
  ])("%s", async (_what, lines, error) => {
    if (lines) await stream("c3000003", lines);
    const records = await run(lines ? notes : { ...notes, model: "-x" }, "c3000003");
    expect(records.api.error).toBe(error);
  }, 90_000);

  it("an agent that cannot run is named with its problem, and nothing is started", async () => {
    w.window.problems.set("codex", "codex was not found. Varnok searched: /usr/bin");
    const records = await run(codex_notes, "c3000004");
    expect(records.api.error).toBe("Notes runs Codex, and codex was not found. Varnok searched: /usr/bin");
    expect(starts("c3000004")).toEqual([]);
  }, 90_000);

  it("stopping a turn ends it failed without an error line", async () => {
    await stream("c3000005", ["!hang"]);
    await with_actions(w, [notes]);
    await enter(w, [card("c3000005", await started_fields(w, "c3000005"))]);
    w.b.set_selection_state("c3000005", []);
    const running = actions.cards.run_on(card_now(w, "c3000005")!, notes);
    await vi.waitFor(() => expect(actions.cards.snapshot().live.c3000005.stop).toBeDefined(), { timeout: 30_000 });
    actions.cards.stop();
    const records = await running;
    expect(records.api.error).toBeDefined();
    expect(actions.cards.snapshot().live.c3000005.state).toBe("failed");
    expect(w.chrome.errors).toEqual([]);
  }, 90_000);

  it("a window the turn asks for at its very end is opened in the turn's worktree and recorded in the run", async () => {
    await stream("c3000006", ['!tool run_in_window {"name": "Dev Server", "command": "sleep 30"}', '{"type":"result","subtype":"success","is_error":false,"result":"Started it."}']);
    const records = await run(notes, "c3000006");
    expect(records.api).toMatchObject({ reply: "Started it.", session: "varnok-actions", window: "dev-server-c3000006" });
    expect(records.api.pane).toBeTruthy();
    expect(Object.keys(records.api)).toEqual(["startedAt", "reply", "at", "session", "window", "pane"]);
    expect(card_now(w, "c3000006")!.ranByAction!.Notes.api.window).toBe("dev-server-c3000006");
  }, 90_000);

  it("a card in Done borrows its branch for the turn and gives the worktree back", async () => {
    await stream("c3000007", "claude-turn.jsonl");
    const fields = await started_fields(w, "c3000007");
    run_git(w.project.repos[0].path, "worktree", "remove", worktree_of(w, "c3000007"));
    await with_actions(w, [notes]);
    await enter(w, [card("c3000007", { ...fields, started: false, column: "done" })]);
    const records = await actions.cards.run_on(card_now(w, "c3000007")!, notes);
    expect(records.api.reply).toBe("Release notes written.");
    expect(starts("c3000007")[0].cwd).toBe(worktree_of(w, "c3000007"));
    expect(fs.existsSync(worktree_of(w, "c3000007"))).toBe(false);
    expect(card_now(w, "c3000007")!.doneBlocked).toBeUndefined();
  }, 90_000);
});
