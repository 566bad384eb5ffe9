import { invoke } from "../bridge/invoke";

/** The search for a login shell's PATH that gave no answer. */
export interface Unanswered {
  shell: string;
  timedOut: boolean;
}

/** What the machine has of the programs the application needs, as the backend found them. */
export interface Prereqs {
  tmux: string | null;
  tmuxPath: string | null;
  git: string | null;
  claude: string | null;
  codex: string | null;
  path: string;
  unanswered: Unanswered | null;
  os: string;
  installer: string | null;
  claudeLoggedIn: boolean | null;
  codexLoggedIn: boolean | null;
}

/** `readopt` takes the login shell's PATH again first; `login` also asks whether each agent is signed in. */
export const versions = (readopt: boolean, login: boolean) => invoke<Prereqs>("versions", { readopt, login });
