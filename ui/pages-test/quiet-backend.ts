import type { CommandHandler } from "../test/node-bridge";

/**
 * The application's commands as a machine with nothing running answers them: no sessions,
 * no turns, git and both agents present and signed in, nothing to bill, every global shortcut free,
 * no start asking for the capture panel, no newer release.
 */
export function quiet_backend(): Record<string, CommandHandler> {
  return {
    mcp_server: () => "/usr/bin/varnok",
    billing_env: () => [],
    bundle_kind: () => null,
    owns_agents: () => true,
    "plugin:app|version": () => "0.0.0",
    "plugin:updater|check": () => null,
    "plugin:window|set_title": () => null,
    "plugin:webview|set_webview_zoom": () => null,
    "plugin:global-shortcut|register": () => null,
    "plugin:global-shortcut|unregister": () => null,
    take_capture_request: () => false,
    list_sessions: () => [],
    quiet_sessions: () => ({}),
    list_windows: () => [],
    has_session: () => false,
    kill_session: () => null,
    machine_agents: () => 0,
    turns_running: () => [],
    codex_link_auth: () => null,
    codex_models: () => null,
    git_run: (a) => quiet_git(a.dir, a.args),
    seal_card_worktree: () => null,
    share_claude_trust: () => null,
    versions: () => ({
      tmux: null,
      tmuxPath: null,
      git: "git version 2.39.5",
      claude: "2.1.346 (Claude Code)",
      codex: "codex-cli 0.172.0",
      path: "/usr/bin",
      unanswered: null,
      os: "linux",
      installer: "apt",
      claudeLoggedIn: true,
      codexLoggedIn: true,
    }),
  };
}

/** Git with nothing to report: it names a repo's git directory, as it does for a plain repository, and answers everything else empty. */
function quiet_git(dir: string, args: string[]) {
  const asked = ["--git-dir", "--git-common-dir"].filter((flag) => args.includes(flag));
  const stdout = args[0] === "rev-parse" && asked.length > 0 ? asked.map(() => `${dir}/.git\n`).join("") : "";
  return { code: 0, stdout, stderr: "" };
}
