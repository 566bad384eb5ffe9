/** Asking the machine what starting agents needs, and keeping the agent to prefer. */

import { owns_agents } from "../../backend/application";
import { versions } from "../../backend/prerequisites";
import { claude_onboarding_done, codex_user_defaults } from "../../store/agent/user-config";
import type { AgentKind } from "../../store/board-types";
import { git_raw } from "../../store/git";
import { home_directory } from "../../bridge/path";
import { git_usable, login_problem_text, problem_text, problems_from, signed_out, tool_problem, type Problem } from "./prerequisites";

/** One per window: the checks, and the agent a card that names none starts with ("claude" until a check ends). */
export class PrerequisiteChecker {
  private preferred: AgentKind = "claude";
  /** Whether the backend hosts the agents' terminals itself; one that did not would need its multiplexer checked. */
  private host_owns_agents: Promise<boolean> | undefined;

  preferred_agent(): AgentKind {
    return this.preferred;
  }

  /** The problems of starting that agent, or of running cards at all when none is given. */
  async check_prerequisites(agent?: AgentKind, { readopt = false }: { readopt?: boolean } = {}): Promise<Problem[]> {
    const [prereqs, owns] = await Promise.all([versions(readopt, agent === undefined), this.owns_agents()]);
    const identity = git_usable(prereqs) ? await git_identity() : undefined;
    const [onboarding_done, codex_provider] = await Promise.all([claude_onboarding_done(), codex_provider_of_user()]);
    const { problems, preferred } = problems_from(prereqs, agent, { identity, onboarding_done, owns_agents: owns, codex_provider });
    this.preferred = preferred;
    return problems;
  }

  /** Asked of the backend once; a failed answer is asked again by the next check. */
  private owns_agents(): Promise<boolean> {
    this.host_owns_agents ??= owns_agents().catch((error: unknown) => {
      this.host_owns_agents = undefined;
      throw error;
    });
    return this.host_owns_agents;
  }

  /** The agent's not-found or too-old problem, as a text; none when it is usable. */
  async check_agent(agent: AgentKind): Promise<string | undefined> {
    const problem = tool_problem(await versions(false, false), agent);
    return problem ? problem_text(problem) : undefined;
  }

  /** As `check_agent`, and the agent's login problem when it says it is signed out. */
  async check_agent_login(agent: AgentKind): Promise<string | undefined> {
    const prereqs = await versions(false, true);
    const problem = tool_problem(prereqs, agent);
    if (problem) return problem_text(problem);
    return signed_out(prereqs, agent, await codex_provider_of_user()) ? login_problem_text(agent) : undefined;
  }
}

/** The provider the person's Codex configuration names; none when it names none or cannot be read. */
async function codex_provider_of_user(): Promise<string | undefined> {
  return (await codex_user_defaults().catch(() => undefined))?.provider;
}

async function git_identity(): Promise<{ name: string; email: string }> {
  const home = await home_directory();
  const [name, email] = await Promise.all([git_raw(home, ["config", "user.name"]), git_raw(home, ["config", "user.email"])]);
  return { name: name.stdout, email: email.stdout };
}

export type { Problem };
