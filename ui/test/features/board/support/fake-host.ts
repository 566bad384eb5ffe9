import { spawnSync } from "node:child_process";
import type { Turn } from "../../../../src/backend/agent-processes";
import type { StartAgent } from "../../../../src/backend/sessions";
import type { Prereqs } from "../../../../src/features/settings/prerequisites";
import { serve_git } from "../../../git-backend";
import type { NodeBridge } from "../../../node-bridge";

/** A machine where everything an agent start needs is in place. */
export const HEALTHY: Prereqs = {
  git: "git version 2.39.5",
  claude: "2.1.346 (Claude Code)",
  codex: "codex-cli 0.172.0",
  path: "/usr/local/bin:/usr/bin:/bin",
  installer: "apt",
  os: "linux",
  tmux: null,
  tmuxPath: null,
  unanswered: null,
  claudeLoggedIn: true,
  codexLoggedIn: true,
};

export const EXE = "/opt/varnok/varnok";

/**
 * The session host as the board sees it through the bridge: card sessions that come and go,
 * command windows, dead panes and their captured text, one-shot turns, setup lines run for
 * real with bash, and git run for real. Tests read what was asked of it and change what it
 * answers.
 */
export interface FakeHost {
  /** Session names `list_sessions` answers; `start_agent` adds one, `kill_session` removes it. */
  sessions: Set<string>;
  /**
   * The project each session was started for, by name; a command given a project leaves the
   * sessions of others alone. A session without one here counts as every project's.
   */
  owners: Map<string, string>;
  /** The questions of the sessions `quiet_sessions` answers as quiet, by name ("" for one not known). */
  quiet: Map<string, string>;
  /** The arguments of every `start_agent`, in order. */
  starts: StartAgent[];
  /** When set, `start_agent` fails with this text. */
  start_failure: string | undefined;
  /** When set, `start_agent` waits for it before it answers. */
  start_gate: Promise<void> | undefined;
  /** The card ids `kill_session` was asked to end. */
  killed: string[];
  windows: Set<string>;
  killed_windows: string[];
  sent: { task: string; text: string }[];
  /** When set, `send_text` waits for it before it answers. */
  send_gate: Promise<void> | undefined;
  /** When set, `interrupt` fails with this text. */
  interrupt_failure: string | undefined;
  interrupted: string[];
  turns: Turn[];
  /** What `machine_agents` answers; null lets the board count its own card sessions. */
  machine: number | null;
  /** Pane run ids `is_dead` answers true for, and the text `capture` answers for a pane. */
  dead: Set<string>;
  captures: Map<string, string>;
  prereqs: Prereqs;
  setups: { cwd: string; command: string }[];
  /** The worktrees `seal_card_worktree` was asked to seal, in order. */
  sealed: string[];
}

export function fake_host(bridge: NodeBridge): FakeHost {
  const host: FakeHost = {
    sessions: new Set(),
    owners: new Map(),
    quiet: new Map(),
    starts: [],
    start_failure: undefined,
    start_gate: undefined,
    killed: [],
    windows: new Set(),
    killed_windows: [],
    sent: [],
    send_gate: undefined,
    interrupt_failure: undefined,
    interrupted: [],
    turns: [],
    machine: null,
    dead: new Set(),
    captures: new Map(),
    prereqs: HEALTHY,
    setups: [],
    sealed: [],
  };
  const name = (task: string) => `varnok-${task}`;
  const started_for = (session: string, project: string | undefined) =>
    project === undefined || (host.owners.get(session) ?? project) === project;
  serve_git(bridge);
  Object.assign(bridge.commands, {
    list_sessions: (a) => [...host.sessions].filter((session) => started_for(session, a.project)),
    quiet_sessions: (a) =>
      Object.fromEntries([...host.quiet].filter(([session]) => host.sessions.has(session) && started_for(session, a.project))),
    has_session: (a) => host.sessions.has(name(a.task)) && started_for(name(a.task), a.project),
    seal_card_worktree: (a) => {
      host.sealed.push(a.dir);
      return null;
    },
    share_claude_trust: () => null,
    start_agent: async (a) => {
      await host.start_gate;
      if (host.start_failure !== undefined) throw new Error(host.start_failure);
      host.starts.push(a as StartAgent);
      host.sessions.add(name(a.task));
      host.owners.set(name(a.task), a.project);
      return name(a.task);
    },
    kill_session: (a) => {
      if (!started_for(name(a.task), a.project)) return null;
      host.killed.push(a.task);
      host.sessions.delete(name(a.task));
      host.owners.delete(name(a.task));
      return null;
    },
    send_text: async (a) => {
      await host.send_gate;
      host.sent.push({ task: a.task, text: a.text });
      return null;
    },
    interrupt: (a) => {
      if (host.interrupt_failure !== undefined) throw new Error(host.interrupt_failure);
      host.interrupted.push(a.task);
      return null;
    },
    machine_agents: () => host.machine,
    turns_running: () => host.turns,
    is_dead: (a) => host.dead.has(a.run),
    capture: (a) => host.captures.get(a.at?.run?.id) ?? "",
    list_windows: () => [...host.windows],
    kill_window: (a) => {
      host.killed_windows.push(a.at.window.window);
      host.windows.delete(a.at.window.window);
      return null;
    },
    has_window: (a) => host.sessions.has(name(a.card)),
    versions: () => host.prereqs,
    owns_agents: () => true,
    mcp_server: () => EXE,
    codex_link_auth: () => null,
    codex_models: () => null,
    run_setup: (a) => {
      host.setups.push({ cwd: a.cwd, command: a.command });
      const run = spawnSync("bash", ["-c", a.command], { cwd: a.cwd, encoding: "utf8" });
      return { code: run.status, stdout: run.stdout, stderr: run.stderr };
    },
    free_port: () => [],
  } satisfies NodeBridge["commands"]);
  return host;
}
