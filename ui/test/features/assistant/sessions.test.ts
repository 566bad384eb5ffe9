import { afterEach, beforeEach, describe, expect, it } from "vitest";
import type { AssistantConversation, ConversationHandlers } from "../../../src/features/assistant/conversation";
import { AssistantSessions, CLEARED, INTERRUPTED, INTERRUPTED_NOTE } from "../../../src/features/assistant/sessions";
import type { AgentKind } from "../../../src/store/board-types";
import { use_board_world } from "../board/support/board-world";
import { fake_agents, until, type FakeAgents } from "./support/fake-agents";

const say = (text: string) => ({ type: "assistant", message: { role: "assistant", content: [{ type: "text", text }] } });
const tool_use = (id: string, name: string, input: object = {}) => ({
  type: "assistant",
  message: { role: "assistant", content: [{ type: "tool_use", id, name: `mcp__varnok__${name}`, input }] },
});
const codex_say = (text: string) => ({ type: "item.completed", item: { id: "i1", type: "agent_message", text } });

// Each test runs real agent processes (python), which a machine busy with other builds slows down.
describe("the assistant's conversation", { timeout: 90_000 }, () => {
  const w = use_board_world();
  let agents: FakeAgents;
  let sessions: AssistantSessions;
  let problem: string | undefined;
  const heard = { sessions: [] as (string | undefined)[], answers: [] as { ask: string; text: string }[], problems: [] as string[] };
  const handlers: ConversationHandlers = {
    onSession: (_c, id) => heard.sessions.push(id),
    onAnswered: (_c, ask, text) => heard.answers.push({ ask, text }),
    onProblem: (_c, text) => heard.problems.push(text),
  };

  beforeEach(() => {
    agents = fake_agents(w.f.bridge, w.f.home);
    problem = undefined;
    heard.sessions = [];
    heard.answers = [];
    heard.problems = [];
    sessions = new AssistantSessions({ root: w.f.store.root, agent_problem: async () => problem, default_agent: () => "claude" });
  });
  afterEach(() => {
    sessions.drop_conversation();
    agents.stop();
  });

  const conversation = (agent: AgentKind, ids: { claude?: string; codex?: string } = {}): AssistantConversation =>
    sessions.conversation_for({ ...w.project, assistantAgent: agent }, ids, handlers);
  const notes = (c: AssistantConversation) => c.entries.filter((entry) => entry.kind === "note").map((entry) => (entry as { text: string }).text);

  it("starts Claude Code once for many turns, reports the session id and resumes it in a later process", async () => {
    const c = conversation("claude");
    await Promise.all([sessions.send_to_assistant(c, "first"), sessions.send_to_assistant(c, "second")]);
    await until(() => c.state === "idle" && c.entries.filter((entry) => entry.kind === "text").length === 2, "two replies");
    expect(agents.starts).toHaveLength(1);
    expect(agents.starts[0].args).not.toContain("--resume");
    expect(heard.sessions).toHaveLength(1);
    const id = heard.sessions[0]!;
    // The MCP server's role comes from its own configuration, never from the agent's environment.
    expect(Object.keys(agents.starts[0].env)).toEqual(["CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD"]);

    sessions.drop_conversation();
    const again = conversation("claude", { claude: id });
    await sessions.send_to_assistant(again, "third");
    await until(() => again.state === "idle" && again.entries.some((entry) => entry.kind === "text"), "the resumed reply");
    expect(agents.starts[1].args.slice(-2)).toEqual(["--resume", id]);
  });

  it("queues a second Codex message until the first turn ends, each turn its own quiet process", async () => {
    agents.script([[codex_say("one")], [codex_say("two")]]);
    const c = conversation("codex");
    await sessions.send_to_assistant(c, "first");
    await sessions.send_to_assistant(c, "second");
    expect(c.pending).toEqual([{ text: "second" }]);
    expect(c.entries.filter((entry) => entry.kind === "user")).toHaveLength(2);
    await until(() => c.state === "idle" && c.pending.length === 0 && c.entries.filter((entry) => entry.kind === "text").length === 2, "both turns");
    await until(() => agents.running() === 0, "both processes ended");
    expect(agents.starts.map((start) => start.program)).toEqual(["codex", "codex"]);
    expect(agents.starts[1].args).toContain("resume");
    expect(agents.starts[0].env).toEqual({ CODEX_HOME: expect.stringContaining("codex") });
    expect(notes(c)).toEqual([]);
    expect(heard.problems).toEqual([]);
  });

  // Each row: the agent, the turns the fake replays, whether the message is an ask, and what the conversation ends as.
  const endings: {
    name: string;
    agent: AgentKind;
    turns: unknown[][];
    state: string;
    note?: string;
    answer: string;
  }[] = [
    { name: "a reply", agent: "claude", turns: [[say("All good.")]], state: "idle", answer: "All good." },
    {
      name: "a turn of tool calls only",
      agent: "claude",
      turns: [[tool_use("t1", "list_tasks")]],
      state: "idle",
      note: "The turn ended without a reply.",
      answer: "The turn ended without a reply.",
    },
    {
      name: "an error result",
      agent: "claude",
      turns: [[say("boom"), { type: "result", subtype: "error_during_execution", is_error: true, result: "boom", session_id: "$SESSION" }]],
      state: "blocked",
      note: "boom",
      answer: "error_during_execution",
    },
    {
      name: "a process that exits 0 mid-turn",
      agent: "claude",
      turns: [[{ exit: 0 }]],
      state: "blocked",
      note: "The project assistant exited 0 mid-turn. Whatever it was about to say is gone.",
      answer: "The project assistant exited 0 mid-turn. Whatever it was about to say is gone.",
    },
    {
      name: "a failed Codex turn without a message",
      agent: "codex",
      turns: [[{ type: "turn.failed", error: {} }]],
      state: "blocked",
      note: "the turn failed",
      answer: "the turn failed",
    },
  ];

  it.each(endings)("ends an ask's turn on $name", async ({ agent, turns, state, note, answer }) => {
    agents.script(turns);
    const c = conversation(agent);
    await sessions.send_to_assistant(c, "question", "a5a5a5a5");
    await until(() => heard.answers.length === 1, "the answer");
    expect(heard.answers[0]).toEqual({ ask: "a5a5a5a5", text: answer });
    expect(c.state).toBe(state);
    if (note) expect(notes(c)).toContain(note);
    expect(c.remote).toBeUndefined();
  });

  it("answers the ask with the agent's problem and starts nothing when the agent cannot be used", async () => {
    problem = "claude is installed but not logged in. Run claude and type /login.";
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "hello", "b1b1b1b1");
    expect(c.entries).toEqual([
      { kind: "user", text: "hello" },
      { kind: "note", text: problem },
    ]);
    expect(heard.answers).toEqual([{ ask: "b1b1b1b1", text: problem }]);
    expect(agents.starts).toEqual([]);
  });

  it("interrupts a working turn: the held ask and queued asks hear of it, the entries settle", async () => {
    agents.script([[tool_use("t1", "list_tasks"), { sleep: 30 }]]);
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "slow", "c1c1c1c1");
    await until(() => c.entries.some((entry) => entry.kind === "tool"), "the tool call");
    await sessions.interrupt_assistant(c);
    expect(heard.answers).toEqual([{ ask: "c1c1c1c1", text: INTERRUPTED }]);
    expect(c.state).toBe("idle");
    expect(c.entries.at(-1)).toEqual({ kind: "note", text: INTERRUPTED_NOTE });
    expect(c.entries.find((entry) => entry.kind === "tool")).toMatchObject({ count: 1, done: 1 });
    await until(() => agents.running() === 0, "the process ended");
    expect(heard.problems).toEqual([]);
  });

  it("clears a working turn: its ask is answered and the session and entries are forgotten", async () => {
    agents.script([[{ sleep: 30 }]]);
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "slow", "d1d1d1d1");
    await until(() => c.sessionId !== undefined, "the session id");
    sessions.clear_conversation(c);
    expect(heard.answers).toEqual([{ ask: "d1d1d1d1", text: CLEARED }]);
    expect(heard.sessions.at(-1)).toBeUndefined();
    expect(c.entries).toEqual([]);
    expect(c.state).toBe("idle");
  });

  // Each row: the tools a turn calls, whether a person typed it, the exemption after.
  const exemptions: { calls: string[]; ask: boolean; exempt: string | undefined }[] = [
    { calls: ["move_task"], ask: false, exempt: "move" },
    { calls: ["list_tasks", "move_task"], ask: false, exempt: undefined },
    { calls: ["move_task", "move_task"], ask: false, exempt: undefined },
    { calls: ["move_task"], ask: true, exempt: undefined },
  ];

  it.each(exemptions)("exempts a typed turn whose first call is a move: $calls ask=$ask", async ({ calls, ask, exempt }) => {
    agents.script([calls.map((name, i) => tool_use(`t${i}`, name, { tasks: ["x"], column: "review" }))]);
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "move it", ask ? "e1e1e1e1" : undefined);
    await until(() => c.state !== "working", "the turn's end");
    expect(c.exempt).toBe(exempt);
  });

  it("keeps a running process on its agent when the project switches agents, and follows once it is gone", async () => {
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "hi");
    await until(() => c.state === "idle" && c.child !== undefined, "the reply");
    expect(conversation("codex", { codex: "cafe" }).agent).toBe("claude");
    await c.child!.kill();
    await until(() => c.child === undefined, "the process's end");
    const switched = conversation("codex", { codex: "cafe" });
    expect(switched).toMatchObject({ agent: "codex", sessionId: "cafe", entries: [], state: "idle" });
  });

  it("leaves a resumable conversation running when the project changes, and drops one without a session id", async () => {
    agents.script([[{ sleep: 30 }]]);
    const c = conversation("claude");
    await sessions.send_to_assistant(c, "hi", "f1f1f1f1");
    await until(() => c.sessionId !== undefined, "a session id");
    expect(sessions.leave_project_assistant(w.project.id)).toEqual({ lost: false, holding: "f1f1f1f1" });
    expect(sessions.existing(w.project.id)).toBe(c);

    const other = sessions.conversation_for({ ...w.project, id: "bbbb0002" }, {}, handlers);
    await sessions.send_to_assistant(other, "hi");
    expect(other.state).toBe("working");
    expect(sessions.leave_project_assistant("bbbb0002")).toEqual({ lost: true, holding: undefined });
    expect(sessions.existing("bbbb0002")).toBeUndefined();
  });
});
