/** The project's environment as the Actions tab edits it: one NAME=value per line. */

import { is_param_name } from "./actions";

export interface EnvReading {
  /** The good lines, name to value, in the order the names first appear; a later line sets the value. */
  env: Record<string, string>;
  /** The first line that sets nothing, trimmed. */
  bad: string | undefined;
}

/** Reads the text: blank lines are skipped; a good line has a valid name before its first "=". */
export function read_env_text(text: string): EnvReading {
  const env: Record<string, string> = {};
  let bad: string | undefined;
  for (const line of text.split("\n").map((each) => each.trim())) {
    if (line === "") continue;
    const split = line.indexOf("=");
    const name = split < 0 ? "" : line.slice(0, split).trim();
    if (!is_param_name(name)) {
      bad ??= line;
      continue;
    }
    env[name] = line.slice(split + 1).trim();
  }
  return { env, bad };
}

export function env_problem_text(bad: string): string {
  return `“${bad}” is not NAME=value, so it would set nothing.`;
}
