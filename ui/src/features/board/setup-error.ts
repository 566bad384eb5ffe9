/** The failure of a repository's setup command in a card's new worktree. */

import { last_lines } from "./last-lines";

export interface SetupOutput {
  stdout: string;
  stderr: string;
}

/** What the message quotes: the end of the trimmed standard error, else of the trimmed standard output. */
function quoted_output({ stdout, stderr }: SetupOutput): string {
  const errors = stderr.trim();
  return last_lines(errors !== "" ? errors : stdout.trim());
}

export class SetupError extends Error {
  readonly repo: string;
  readonly command: string;
  readonly output: string;

  constructor(repo: string, command: string, output: SetupOutput) {
    const quoted = quoted_output(output);
    super(
      [
        `${repo}: \`${command}\` exited non-zero, so nothing was started.`,
        quoted,
        "The worktree is on disk. Fix it or the command, then try again.",
      ].join("\n\n"),
    );
    this.name = "SetupError";
    this.repo = repo;
    this.command = command;
    this.output = quoted;
  }
}
