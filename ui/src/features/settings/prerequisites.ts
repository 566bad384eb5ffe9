/**
 * What the machine lacks before agents can run: the facts of the backend's `versions` answer
 * turned into problems, in the order they are shown. A problem without `advice` blocks a start.
 */

import type { Prereqs } from "../../backend/prerequisites";
import type { AgentKind } from "../../store/board-types";

/** Exactly one of: a command to run in a terminal, a web page to open, a sentence to follow. */
export type Fix = { command: string } | { link: string; label: string } | { instruction: string };

/** A tool's fix per package manager, and `other` for any other installer or none. */
export interface InstallerFixes {
  brew?: string;
  apt?: string;
  dnf?: string;
  pacman?: string;
  other: Fix;
}

export type Tool = "git" | AgentKind;

export interface ToolRequirement {
  tool: Tool;
  /** The oldest version that works. */
  needs: string;
  install: InstallerFixes;
  upgrade: InstallerFixes;
  /** How to log in, for an agent. */
  login?: string;
  loginFix?: Fix;
}

export interface Problem {
  /** Names the problem: a tool, "git identity", a shell, or "claude or codex". */
  tool: string;
  lead?: string;
  sentence: string;
  fixes?: Fix[];
  /** Set when the problem only informs and does not block a start. */
  advice?: boolean;
}

export type { Prereqs };

export interface CheckFacts {
  /** The git identity settings, or none when they were not read because git had a problem. */
  identity: { name: string; email: string } | undefined;
  /** Claude Code's first-run setup is finished. */
  onboarding_done: boolean;
  /** The backend hosts the agents' terminals itself, so the terminal multiplexer is never needed. */
  owns_agents: boolean;
  /** The `model_provider` of the person's own Codex configuration, when it names one. */
  codex_provider?: string;
}

function package_fixes(tool: string): { install: InstallerFixes; upgrade: InstallerFixes } {
  return {
    install: {
      brew: `brew install ${tool}`,
      apt: `sudo apt install ${tool}`,
      dnf: `sudo dnf install ${tool}`,
      pacman: `sudo pacman -S ${tool}`,
      other: { instruction: `Install ${tool} with your package manager.` },
    },
    upgrade: {
      brew: `brew upgrade ${tool}`,
      apt: `sudo apt install ${tool}`,
      dnf: `sudo dnf upgrade ${tool}`,
      pacman: `sudo pacman -S ${tool}`,
      other: { instruction: `Upgrade ${tool} with your package manager.` },
    },
  };
}

/** Homebrew upgrades git by installing it; apt's upgrade is the plain install, which fits every apt system. */
function git_requirement(): ToolRequirement {
  const { install, upgrade } = package_fixes("git");
  return { tool: "git", needs: "2.38", install, upgrade: { ...upgrade, brew: "brew install git" } };
}

const CLAUDE_PAGE: Fix = { link: "https://docs.anthropic.com/en/docs/claude-code/setup", label: "Anthropic's install page" };
const CODEX_PAGE: Fix = { link: "https://developers.openai.com/codex/cli", label: "OpenAI's install page" };

/** git, then the agents in the order they are preferred. */
export const TOOL_REQUIREMENTS: readonly ToolRequirement[] = [
  git_requirement(),
  {
    tool: "claude",
    needs: "2.1.250",
    install: { other: CLAUDE_PAGE },
    upgrade: { other: { command: "claude update" } },
    login: "Open a terminal, run claude, then /login.",
  },
  {
    tool: "codex",
    needs: "0.151.0",
    install: { other: CODEX_PAGE },
    upgrade: { other: CODEX_PAGE },
    login: "Run codex login in a terminal.",
    loginFix: { command: "codex login" },
  },
];

const AGENTS: readonly AgentKind[] = ["claude", "codex"];
const PACKAGE_MANAGERS = ["brew", "apt", "dnf", "pacman"] as const;
const PLACEHOLDER_EMAIL = "you@example.com";

function requirement(tool: Tool): ToolRequirement {
  return TOOL_REQUIREMENTS.find((entry) => entry.tool === tool)!;
}

/** The version in a program's `--version` output, or none when it names none. */
export function extract_version(output: string | null | undefined): string | undefined {
  return output?.match(/\d+(?:\.\d+)*[a-z]?/)?.[0];
}

function numbers(version: string): number[] {
  return (version.match(/\d+/g) ?? []).map(Number);
}

/** Whether the found version is older than the needed one; parts beyond the needed ones do not count. */
export function older_than(found: string, needs: string): boolean {
  const have = numbers(found);
  const want = numbers(needs);
  for (let i = 0; i < want.length; i++) {
    const part = have[i] ?? 0;
    if (part !== want[i]) return part < want[i];
  }
  return false;
}

export function pick_fix(fixes: InstallerFixes, installer: string | null | undefined): Fix {
  const manager = PACKAGE_MANAGERS.find((name) => name === installer);
  const command = manager === undefined ? undefined : fixes[manager];
  return command !== undefined ? { command } : fixes.other;
}

export function blocking_problems(problems: readonly Problem[]): Problem[] {
  return problems.filter((problem) => !problem.advice);
}

export function problem_text(problem: Problem): string {
  return problem.lead !== undefined ? `${problem.lead} ${problem.sentence}` : problem.sentence;
}

export function problems_text(problems: readonly Problem[]): string {
  return problems.map(problem_text).join("\n");
}

function login_sentence(agent: AgentKind): string {
  return `is installed but not logged in. ${requirement(agent).login}`;
}

export function login_problem_text(agent: AgentKind): string {
  return `${agent} ${login_sentence(agent)}`;
}

function version_of(prereqs: Prereqs, tool: Tool): string | undefined {
  return extract_version(prereqs[tool]);
}

function is_usable(prereqs: Prereqs, tool: Tool): boolean {
  const version = version_of(prereqs, tool);
  return version !== undefined && !older_than(version, requirement(tool).needs);
}

function shell_problem(unanswered: NonNullable<Prereqs["unanswered"]>): Problem {
  const { shell, timedOut } = unanswered;
  return {
    tool: shell,
    lead: shell,
    sentence: `${timedOut ? "did not answer in three seconds" : "gave no PATH"}. Tools a version manager installed, node included, are missing.`,
    fixes: [
      {
        instruction: `Run ${shell} -l -i -c 'echo $PATH' in a terminal. Whatever stops it answering is what Varnok hit. Fix that, then press Check again.`,
      },
    ],
  };
}

function tmux_problem(tmux_path: string | null): Problem {
  return { tool: "tmux", lead: "tmux", sentence: `did not run. Varnok ships its own tmux and this copy did not answer: ${tmux_path ?? ""}` };
}

/** The tool's not-found or too-old problem, or none when it is usable. */
export function tool_problem(prereqs: Prereqs, tool: Tool): Problem | undefined {
  const { needs, install, upgrade } = requirement(tool);
  const version = version_of(prereqs, tool);
  if (version === undefined) {
    return { tool, lead: tool, sentence: `was not found. Varnok searched: ${prereqs.path}`, fixes: [pick_fix(install, prereqs.installer)] };
  }
  if (older_than(version, needs)) {
    return { tool, lead: tool, sentence: `${version} is too old. Varnok needs ${needs} or newer.`, fixes: [pick_fix(upgrade, prereqs.installer)] };
  }
  return undefined;
}

function agent_state(prereqs: Prereqs, agent: AgentKind): string {
  const version = version_of(prereqs, agent);
  if (version === undefined) return `${agent} was not found.`;
  return `${agent} ${version} is too old, and needs ${requirement(agent).needs} or newer.`;
}

function no_usable_agent_problem(prereqs: Prereqs): Problem {
  const found = AGENTS.filter((agent) => version_of(prereqs, agent) !== undefined);
  const sentence =
    found.length === 0
      ? `Install Claude Code or Codex to run cards. Varnok searched: ${prereqs.path}`
      : `Varnok runs a card with Claude Code or Codex. ${AGENTS.map((agent) => agent_state(prereqs, agent)).join(" ")}`;
  const fixes = AGENTS.map((agent) => {
    const { install, upgrade } = requirement(agent);
    return pick_fix(found.includes(agent) ? upgrade : install, prereqs.installer);
  });
  return { tool: AGENTS.join(" or "), sentence, fixes };
}

function identity_problem(): Problem {
  return {
    tool: "git identity",
    lead: "git",
    sentence: "has no user.name or user.email. Every commit Varnok or an agent makes needs one.",
    fixes: [
      {
        instruction: `Run git config --global user.name "Your Name" and git config --global user.email "${PLACEHOLDER_EMAIL}" in a terminal, with your own name and address.`,
      },
    ],
    advice: true,
  };
}

function onboarding_problem(): Problem {
  return {
    tool: "claude",
    lead: "claude",
    sentence: "has not finished its first-run setup. Run claude once in a terminal and follow it to the end.",
    advice: true,
  };
}

function login_problem(agent: AgentKind): Problem {
  const { loginFix } = requirement(agent);
  return { tool: agent, lead: agent, sentence: login_sentence(agent), ...(loginFix ? { fixes: [loginFix] } : {}), advice: true };
}

/**
 * Whether the agent says it is signed out and nothing else signs it in: Codex with a provider of
 * the person's own (not OpenAI's) reaches it without `codex login`, as a card's Codex does.
 */
export function signed_out(prereqs: Prereqs, agent: AgentKind, codex_provider: string | undefined): boolean {
  const logged_in = agent === "claude" ? prereqs.claudeLoggedIn : prereqs.codexLoggedIn;
  if (logged_in !== false) return false;
  return !(agent === "codex" && codex_provider !== undefined && codex_provider !== "openai");
}

/** Whether git is found and new enough, so its identity settings are worth reading. */
export function git_usable(prereqs: Prereqs): boolean {
  return is_usable(prereqs, "git");
}

function lacks_identity(identity: CheckFacts["identity"]): boolean {
  return identity !== undefined && (identity.name.trim() === "" || identity.email.trim() === "");
}

/**
 * The problems of a check, in the order they are shown, and the agent to prefer: the first usable
 * one, else Claude Code. With an agent given (a card's start), only that agent is checked.
 */
export function problems_from(
  prereqs: Prereqs,
  agent: AgentKind | undefined,
  facts: CheckFacts,
): { problems: Problem[]; preferred: AgentKind } {
  const usable = AGENTS.filter((candidate) => is_usable(prereqs, candidate));
  const problems: Problem[] = [];
  if (prereqs.unanswered) problems.push(shell_problem(prereqs.unanswered));
  if (!facts.owns_agents && !prereqs.tmux) problems.push(tmux_problem(prereqs.tmuxPath));
  const git = tool_problem(prereqs, "git");
  if (git) problems.push(git);
  // A card's agent comes from its board file, so a name outside the list is not checked.
  const own_agent = agent !== undefined && AGENTS.includes(agent) ? tool_problem(prereqs, agent) : undefined;
  if (own_agent) problems.push(own_agent);
  if (agent === undefined && usable.length === 0) problems.push(no_usable_agent_problem(prereqs));
  if (!git && lacks_identity(facts.identity)) problems.push(identity_problem());
  const onboarding = usable.includes("claude") && !facts.onboarding_done;
  if (onboarding) problems.push(onboarding_problem());
  for (const candidate of usable) {
    if (candidate === "claude" && onboarding) continue;
    if (signed_out(prereqs, candidate, facts.codex_provider)) problems.push(login_problem(candidate));
  }
  return { problems, preferred: usable[0] ?? "claude" };
}
