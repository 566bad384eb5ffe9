/**
 * Prompt actions on a card: one headless turn of Claude Code or Codex, started as a child
 * process in the card's worktree (borrowed for the turn when the card has none) or in the
 * project's own, with the prompt as its whole input. Its stream is shown line by line; its
 * final answer is the run's reply.
 */

import { exists } from "../../bridge/fs";
import { failure_text } from "../../bridge/transport";
import type { TurnExit } from "../../backend/events";
import { write_action_codex_home } from "../../store/agent/install";
import { action_codex_dir, mcp_config_file } from "../../store/paths";
import type { Action, Project, Repo } from "../../store/projects";
import { action_agent } from "./action-model";
import type { ActionRuns } from "./action-runs";
import { launch_agent_process, type AgentLaunch } from "./agent-launcher";
import { KEPT_TURN_LINES } from "./limits";
import { param_values, substitute_vars, type Typed } from "./params";
import type { RunContext } from "./run-context";
import type { RunLog } from "./run-log";
import { claude_turn_reader, codex_turn_reader, type TurnResult } from "./turn-readers";

export interface TurnAnswer {
  kept?: string;
  reply?: string;
  error?: string;
}

const AGENT_NAMES = { claude: "Claude Code", codex: "Codex" } as const;

/** The last lines of a stream, no more than the kept count. */
class LastLines {
  private readonly lines: string[] = [];
  add(line: string): void {
    this.lines.push(line);
    if (this.lines.length > KEPT_TURN_LINES) this.lines.shift();
  }
  text(): string {
    return this.lines.join("\n").trim();
  }
}

async function launch_of(runs: ActionRuns, project: Project, action: Action, dir: string, env: Record<string, string>, prompt: string): Promise<AgentLaunch> {
  const root = runs.b.root;
  const model = typeof action.model === "string" && action.model !== "" ? { model: action.model } : {};
  const turn = { card: env.VARNOK_TASK ?? "", action: action.name };
  if (action_agent(action) === "codex") {
    await write_action_codex_home(root);
    return { command: "codex_action", args: { cwd: dir, env, home: await action_codex_dir(root), prompt, turn, ...model } };
  }
  const allow = Array.isArray(project.assistantAllow) ? project.assistantAllow : [];
  return { command: "claude_action", args: { cwd: dir, env, mcp: await mcp_config_file(root), prompt, allow, turn, ...model } };
}

/** Starts the turn and waits for its end; answers the exit and the kept lines. */
async function run_turn(launch: AgentLaunch, reader: { line(text: string): string[] }, log: RunLog) {
  const output = new LastLines();
  const errors = new LastLines();
  let ended!: (exit: TurnExit) => void;
  const exit = new Promise<TurnExit>((resolve) => (ended = resolve));
  const handle = await launch_agent_process(launch, {
    line: (text) => {
      output.add(text);
      for (const shown of reader.line(text)) log.say(shown);
    },
    stderr: (text) => errors.add(text),
    ended: (end) => ended(end),
  });
  log.hold?.(() => void handle.kill().catch(() => undefined));
  return { exit: await exit, output, errors };
}

export async function run_prompt_turn(runs: ActionRuns, project: Project, repo: Repo, action: Action, context: RunContext, log: RunLog, typed: Typed): Promise<TurnAnswer> {
  const name = action.name;
  const prompt = substitute_vars(action.prompt ?? "", param_values(action, typed));
  const agent = action_agent(action);
  const problem = await runs.host.agent_tool_problem(agent);
  if (problem) return { error: `${name} runs ${AGENT_NAMES[agent]}, and ${problem}` };

  const dir = await context.dir(repo.name);
  const borrowed = context.borrow !== undefined && !(await exists(dir));
  if (borrowed) {
    try {
      await context.borrow!.take(repo, dir);
    } catch (error) {
      return { error: `${name} has nowhere to run: no branch of this card could be checked out in ${repo.name}.\n${error instanceof Error ? error.message : String(error)}` };
    }
  }
  const give_back = async () => (borrowed ? context.borrow!.give(repo) : undefined);
  const reader = agent === "codex" ? codex_turn_reader(typeof action.model === "string" ? action.model : undefined) : claude_turn_reader();
  const env = { ...context.env, VARNOK_ROLE: "action" };

  let turn: Awaited<ReturnType<typeof run_turn>>;
  try {
    turn = await run_turn(await launch_of(runs, project, action, dir, env, prompt), reader, log);
  } catch (error) {
    const kept = await give_back();
    return { ...(kept !== undefined ? { kept } : {}), error: `${name} could not start: ${failure_text(error)}` };
  }
  const kept = await give_back();
  return turn_answer(name, turn.exit, reader.said(), turn.output.text(), turn.errors.text(), kept);
}

/** The run's answer from how the turn ended, tested in order. */
export function turn_answer(name: string, exit: TurnExit, said: TurnResult | undefined, output: string, errors: string, kept?: string): TurnAnswer {
  const base: TurnAnswer = kept !== undefined ? { kept } : {};
  const reply = said?.result.trim();
  if (reply) base.reply = reply;
  if (exit.error) return { ...base, error: `${name} could not be run:\n${exit.error}` };
  if (exit.code === null) return { ...base, error: `${name} was stopped.` };
  if (!said) {
    const { reply: _none, ...rest } = base;
    const shown = output !== "" ? { reply: output } : {};
    return { ...rest, ...shown, error: `${name} exited ${exit.code} without an answer Varnok could read:\n${errors || output || "nothing on stdout or stderr"}` };
  }
  if (exit.code !== 0 || said.is_error) {
    const why = said.is_error ? (said.subtype ?? "an error it did not name") : `exit ${exit.code}`;
    return { ...base, error: `${name} ended in ${why}${errors !== "" ? `:\n${errors}` : "."}` };
  }
  return base;
}
