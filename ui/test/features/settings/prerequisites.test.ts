import { describe, expect, it } from "vitest";
import {
  TOOL_REQUIREMENTS,
  blocking_problems,
  extract_version,
  git_usable,
  login_problem_text,
  older_than,
  pick_fix,
  problem_text,
  problems_from,
  problems_text,
  tool_problem,
  type CheckFacts,
  type Prereqs,
  type Problem,
} from "../../../src/features/settings/prerequisites";

const PATH = "/usr/local/bin:/usr/bin:/bin";
const CLAUDE_LINK = { link: "https://docs.anthropic.com/en/docs/claude-code/setup", label: "Anthropic's install page" };
const CODEX_LINK = { link: "https://developers.openai.com/codex/cli", label: "OpenAI's install page" };

/** A machine with everything in place. */
const healthy: Prereqs = {
  git: "git version 2.39.5",
  claude: "2.1.346 (Claude Code)",
  codex: "codex-cli 0.172.0",
  path: PATH,
  installer: "apt",
  os: "linux",
  tmux: null,
  tmuxPath: null,
  unanswered: null,
  claudeLoggedIn: true,
  codexLoggedIn: true,
};
const ready: CheckFacts = { identity: { name: "Ada", email: "ada@example.org" }, onboarding_done: true, owns_agents: true };

describe("extract_version", () => {
  it.each([
    ["git version 2.45.1.windows.1", "2.45.1"],
    ["2.1.250 (Claude Code)", "2.1.250"],
    ["codex-cli 0.151.0", "0.151.0"],
    ["0.151.0-alpha.2", "0.151.0"],
    ["tool 2.38a beta", "2.38a"],
    ["version unknown", undefined],
    ["", undefined],
    [null, undefined],
  ])("%j gives %j", (output, version) => {
    expect(extract_version(output)).toBe(version);
  });
});

describe("older_than", () => {
  it.each([
    ["2.38", "2.38", false],
    ["2.38.0a", "2.38", false],
    ["2.38.9", "2.38", false],
    ["2.37.99", "2.38", true],
    ["2", "2.38", true],
    ["3.0", "2.38", false],
    ["2.1.249", "2.1.250", true],
    ["2.2", "2.1.250", false],
    ["2.1.250", "2.1.250", false],
    ["10.0", "9.9", false],
  ])("%s older than %s: %s", (found, needs, older) => {
    expect(older_than(found, needs)).toBe(older);
  });
});

describe("pick_fix", () => {
  const git = TOOL_REQUIREMENTS[0];
  it.each([
    ["apt", { command: "sudo apt install git" }],
    ["dnf", { command: "sudo dnf install git" }],
    ["pacman", { command: "sudo pacman -S git" }],
    ["brew", { command: "brew install git" }],
    ["zypper", { instruction: "Install git with your package manager." }],
    [null, { instruction: "Install git with your package manager." }],
  ])("installs git with %j", (installer, fix) => {
    expect(pick_fix(git.install, installer)).toEqual(fix);
  });

  it.each([
    ["apt", { command: "sudo apt install git" }],
    ["brew", { command: "brew install git" }],
    ["dnf", { command: "sudo dnf upgrade git" }],
    [null, { instruction: "Upgrade git with your package manager." }],
  ])("upgrades git with %j", (installer, fix) => {
    expect(pick_fix(git.upgrade, installer)).toEqual(fix);
  });

  it("takes an agent's own fix whatever the installer", () => {
    expect(pick_fix(TOOL_REQUIREMENTS[1].upgrade, "apt")).toEqual({ command: "claude update" });
    expect(pick_fix(TOOL_REQUIREMENTS[2].install, "brew")).toEqual(CODEX_LINK);
  });
});

describe("problems_from", () => {
  it.each<[string, Partial<Prereqs>, "claude" | "codex" | undefined, Partial<CheckFacts>, Problem[], "claude" | "codex"]>([
    ["a healthy machine", {}, undefined, {}, [], "claude"],
    [
      "git too old",
      { git: "git version 2.37.5" },
      undefined,
      {},
      [{ tool: "git", lead: "git", sentence: "2.37.5 is too old. Varnok needs 2.38 or newer.", fixes: [{ command: "sudo apt install git" }] }],
      "claude",
    ],
    [
      "git missing: no identity problem follows",
      { git: null, installer: null },
      undefined,
      { identity: undefined },
      [{ tool: "git", lead: "git", sentence: `was not found. Varnok searched: ${PATH}`, fixes: [{ instruction: "Install git with your package manager." }] }],
      "claude",
    ],
    [
      "an empty PATH",
      { git: null, path: "" },
      undefined,
      {},
      [{ tool: "git", lead: "git", sentence: "was not found. Varnok searched: ", fixes: [{ command: "sudo apt install git" }] }],
      "claude",
    ],
    [
      "git too old where Homebrew installs",
      { git: "git version 2.30.1", installer: "brew" },
      undefined,
      {},
      [{ tool: "git", lead: "git", sentence: "2.30.1 is too old. Varnok needs 2.38 or newer.", fixes: [{ command: "brew install git" }] }],
      "claude",
    ],
    [
      "git missing where pacman installs",
      { git: null, installer: "pacman" },
      undefined,
      {},
      [{ tool: "git", lead: "git", sentence: `was not found. Varnok searched: ${PATH}`, fixes: [{ command: "sudo pacman -S git" }] }],
      "claude",
    ],
    ["Claude Code missing, Codex usable", { claude: null }, undefined, {}, [], "codex"],
    [
      "both agents missing",
      { claude: null, codex: null },
      undefined,
      {},
      [{ tool: "claude or codex", sentence: `Install Claude Code or Codex to run cards. Varnok searched: ${PATH}`, fixes: [CLAUDE_LINK, CODEX_LINK] }],
      "claude",
    ],
    [
      "Claude Code too old and Codex missing",
      { claude: "2.0.5 (Claude Code)", codex: null },
      undefined,
      {},
      [
        {
          tool: "claude or codex",
          sentence: "Varnok runs a card with Claude Code or Codex. claude 2.0.5 is too old, and needs 2.1.250 or newer. codex was not found.",
          fixes: [{ command: "claude update" }, CODEX_LINK],
        },
      ],
      "claude",
    ],
    [
      "a card naming Codex while it is missing",
      { codex: null },
      "codex",
      {},
      [{ tool: "codex", lead: "codex", sentence: `was not found. Varnok searched: ${PATH}`, fixes: [CODEX_LINK] }],
      "claude",
    ],
    ["a card naming Claude Code while Codex is missing", { codex: null }, "claude", {}, [], "claude"],
    [
      "a version output without digits counts as missing",
      { claude: "command not found", codex: null },
      "claude",
      {},
      [{ tool: "claude", lead: "claude", sentence: `was not found. Varnok searched: ${PATH}`, fixes: [CLAUDE_LINK] }],
      "claude",
    ],
    [
      "a login shell that timed out",
      { unanswered: { shell: "zsh", timedOut: true } },
      undefined,
      {},
      [
        {
          tool: "zsh",
          lead: "zsh",
          sentence: "did not answer in three seconds. Tools a version manager installed, node included, are missing.",
          fixes: [{ instruction: "Run zsh -l -i -c 'echo $PATH' in a terminal. Whatever stops it answering is what Varnok hit. Fix that, then press Check again." }],
        },
      ],
      "claude",
    ],
    [
      "a login shell that gave no PATH comes before git",
      { unanswered: { shell: "bash", timedOut: false }, git: "git version 2.1" },
      undefined,
      {},
      [
        {
          tool: "bash",
          lead: "bash",
          sentence: "gave no PATH. Tools a version manager installed, node included, are missing.",
          fixes: [{ instruction: "Run bash -l -i -c 'echo $PATH' in a terminal. Whatever stops it answering is what Varnok hit. Fix that, then press Check again." }],
        },
        { tool: "git", lead: "git", sentence: "2.1 is too old. Varnok needs 2.38 or newer.", fixes: [{ command: "sudo apt install git" }] },
      ],
      "claude",
    ],
    [
      "a missing git identity is advice",
      {},
      undefined,
      { identity: { name: "Ada", email: " " } },
      [
        {
          tool: "git identity",
          lead: "git",
          sentence: "has no user.name or user.email. Every commit Varnok or an agent makes needs one.",
          fixes: [
            {
              instruction:
                'Run git config --global user.name "Your Name" and git config --global user.email "you@example.com" in a terminal, with your own name and address.',
            },
          ],
          advice: true,
        },
      ],
      "claude",
    ],
    [
      "Claude Code's first run not finished hides its login problem",
      { claudeLoggedIn: false },
      undefined,
      { onboarding_done: false },
      [
        {
          tool: "claude",
          lead: "claude",
          sentence: "has not finished its first-run setup. Run claude once in a terminal and follow it to the end.",
          advice: true,
        },
      ],
      "claude",
    ],
    [
      "Codex logged out, Claude Code unknown",
      { codexLoggedIn: false, claudeLoggedIn: null },
      undefined,
      {},
      [{ tool: "codex", lead: "codex", sentence: "is installed but not logged in. Run codex login in a terminal.", fixes: [{ command: "codex login" }], advice: true }],
      "claude",
    ],
    [
      "Claude Code logged out",
      { claudeLoggedIn: false },
      undefined,
      {},
      [{ tool: "claude", lead: "claude", sentence: "is installed but not logged in. Open a terminal, run claude, then /login.", advice: true }],
      "claude",
    ],
    ["Codex logged out with a provider of the person's own is ready", { codexLoggedIn: false }, undefined, { codex_provider: "local" }, [], "claude"],
    [
      "Codex logged out with OpenAI named as its provider still needs its login",
      { codexLoggedIn: false },
      "codex",
      { codex_provider: "openai" },
      [{ tool: "codex", lead: "codex", sentence: "is installed but not logged in. Run codex login in a terminal.", fixes: [{ command: "codex login" }], advice: true }],
      "claude",
    ],
    ["a logged-out agent that is too old adds no login problem", { codex: "0.100.0", codexLoggedIn: false }, undefined, {}, [], "claude"],
    [
      "a host that does not keep its own terminals needs its tmux",
      { tmuxPath: "/opt/varnok/tmux" },
      undefined,
      { owns_agents: false },
      [{ tool: "tmux", lead: "tmux", sentence: "did not run. Varnok ships its own tmux and this copy did not answer: /opt/varnok/tmux" }],
      "claude",
    ],
    ["a host that does not keep its own terminals with a working tmux", { tmux: "tmux 3.4" }, undefined, { owns_agents: false }, [], "claude"],
  ])("%s", (_, prereqs, agent, facts, problems, preferred) => {
    expect(problems_from({ ...healthy, ...prereqs }, agent, { ...ready, ...facts })).toEqual({ problems, preferred });
  });

  it("blocks a start only on problems that are not advice", () => {
    const { problems } = problems_from({ ...healthy, codex: null, codexLoggedIn: false, claudeLoggedIn: false }, "codex", {
      ...ready,
      identity: { name: "", email: "" },
    });
    expect(problems.map((problem) => problem.tool)).toEqual(["codex", "git identity", "claude"]);
    expect(problems_text(blocking_problems(problems))).toBe(`codex was not found. Varnok searched: ${PATH}`);
  });

  it("checks no agent a card's board names outside the list", () => {
    const odd = "gemini" as "codex";
    expect(problems_from(healthy, odd, ready).problems).toEqual([]);
  });
});

describe("problem texts", () => {
  it("joins the lead and the sentence, or gives the sentence alone", () => {
    const lead = { tool: "git", lead: "git", sentence: "2.37.5 is too old. Varnok needs 2.38 or newer." };
    const bare = { tool: "claude or codex", sentence: "Install Claude Code or Codex to run cards. Varnok searched: " };
    expect(problem_text(lead)).toBe("git 2.37.5 is too old. Varnok needs 2.38 or newer.");
    expect(problems_text([lead, bare])).toBe("git 2.37.5 is too old. Varnok needs 2.38 or newer.\nInstall Claude Code or Codex to run cards. Varnok searched: ");
  });

  it.each([
    ["claude", "claude is installed but not logged in. Open a terminal, run claude, then /login."],
    ["codex", "codex is installed but not logged in. Run codex login in a terminal."],
  ] as const)("the login problem of %s reads %j", (agent, text) => {
    expect(login_problem_text(agent)).toBe(text);
  });

  it("answers an agent's own problem for a check before its turn", () => {
    expect(tool_problem(healthy, "claude")).toBeUndefined();
    expect(problem_text(tool_problem({ ...healthy, claude: "2.1.249" }, "claude")!)).toBe("claude 2.1.249 is too old. Varnok needs 2.1.250 or newer.");
  });

  it.each([
    [{}, true],
    [{ git: null }, false],
    [{ git: "git version 2.20.1" }, false],
  ])("git in %j is worth asking for its identity: %s", (prereqs, usable) => {
    expect(git_usable({ ...healthy, ...prereqs })).toBe(usable);
  });
});
