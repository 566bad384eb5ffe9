import { to_forward_path } from "../git";

/** The text of hooks/<card>.json and codex/hooks.json. */

/** One POSIX shell word: the text in single quotes, each "'" written as '\''. */
export function shell_quote(text: string): string {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

/** The command every hook of a set runs: sh, the quoted hook script, and the card argument. */
export function hook_command(hook_script: string, argument: string): string {
  return `sh ${shell_quote(to_forward_path(hook_script))} ${argument}`;
}

type HookSet = [event: string, matcher?: string][];

const CLAUDE_HOOKS: HookSet = [
  ["SessionStart", "startup|resume"],
  ["UserPromptSubmit"],
  ["PostToolUse"],
  ["PostToolUseFailure"],
  ["PermissionRequest"],
  ["Notification", "permission_prompt"],
  ["Stop"],
  ["StopFailure"],
  ["SessionEnd", "logout|prompt_input_exit|other"],
];

const CODEX_HOOKS: HookSet = [
  ["SessionStart", "startup|resume"],
  ["UserPromptSubmit"],
  ["PostToolUse"],
  ["Stop"],
  ["SessionEnd", "other"],
];

function hooks_object(set: HookSet, command: string): Record<string, unknown> {
  const handler = { type: "command", command };
  return Object.fromEntries(
    set.map(([event, matcher]) => [event, [matcher === undefined ? { hooks: [handler] } : { matcher, hooks: [handler] }]]),
  );
}

/** A card's Claude Code settings: its hooks, the tools it may use and its extra directories. */
export function claude_card_settings(hook_script: string, card_id: string, allow: string[], directories: string[]): string {
  return JSON.stringify(
    {
      hooks: hooks_object(CLAUDE_HOOKS, hook_command(hook_script, card_id)),
      permissions: { allow: ["mcp__varnok__*", ...allow], additionalDirectories: directories },
    },
    null,
    2,
  );
}

/** The Codex hook set; the card comes from the agent's own VARNOK_TASK. */
export function codex_hooks(hook_script: string): string {
  return JSON.stringify({ hooks: hooks_object(CODEX_HOOKS, hook_command(hook_script, '"$VARNOK_TASK"')) }, null, 2);
}
