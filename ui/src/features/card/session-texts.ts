/** The texts of the session view: paths, hints, the empty transcript, the ended window. */

import type { AgentKind } from "../../store/board-types";
import type { Question } from "../board";
import type { SubState } from "../../store/events/hooks";
import type { TranscriptEntry, TranscriptState, UsageRecord } from "../transcript";

/** A path under this machine's home folder, with "~" for the home; any other path whole. */
export function display_path(path: string, home: string | undefined): string {
  if (!home) return path;
  if (path === home) return "~";
  const prefix = home.endsWith("/") ? home : `${home}/`;
  return path.startsWith(prefix) ? `~/${path.slice(prefix.length)}` : path;
}

export interface HintFacts {
  sub: SubState | undefined;
  /** The question the agent waits on in its terminal, if any. */
  question?: Question;
  agent: AgentKind;
  /** The path of the card's first repository. */
  repo: string | undefined;
  transcript: string | undefined;
  /** The folders Claude Code trusts; undefined until read. */
  trusted: ReadonlySet<string> | undefined;
  home: string | undefined;
}

export type PromptHint = { kind: "waiting" | "trust"; text: string };

/** The one hint above the transcript that points to a prompt only the terminal can answer. */
export function prompt_hint(facts: HintFacts): PromptHint | undefined {
  const { repo, trusted } = facts;
  const trust_text = (path: string) => `The session is waiting for you to trust ${display_path(path, facts.home)}. Claude Code asks in the terminal.`;
  if (facts.question === "trust" && repo !== undefined) return { kind: "trust", text: trust_text(repo) };
  if (facts.question === "sign-in") return { kind: "waiting", text: "Codex is waiting for you to sign in. It asks in the terminal." };
  if (facts.question === "auto-mode") {
    return { kind: "waiting", text: "Claude Code asks whether auto mode should be its default. It asks in the terminal." };
  }
  if (facts.sub === "waiting") return { kind: "waiting", text: "The agent is waiting on a prompt. It exists only in the terminal." };
  if (facts.agent === "claude" && repo !== undefined && facts.transcript === undefined && trusted !== undefined && !trusted.has(repo)) {
    return { kind: "trust", text: trust_text(repo) };
  }
  return undefined;
}

export function empty_transcript_text(transcript: string | undefined, agent: AgentKind): string {
  return transcript !== undefined || agent === "codex" ? "Nothing said yet in this session." : "Waiting for the session's first hook.";
}

/** What the person said in the session, in order. */
export function user_messages(entries: readonly TranscriptEntry[]): string[] {
  return entries.flatMap((entry) => (entry.kind === "user" ? [entry.text] : []));
}

/** The card's usage record from the transcript, or none while no usage is known. */
export function usage_record(state: TranscriptState): UsageRecord | undefined {
  if (!state.usage) return undefined;
  const { input, output, cacheRead, cacheWrite } = state.usage;
  return state.model === undefined ? { input, output, cacheRead, cacheWrite } : { input, output, cacheRead, cacheWrite, model: state.model };
}

/** The sentence and the rest of an ended window's panel: the run's error, else that the window ended. */
export function window_gone_text(why: string | undefined, window: string): { sentence: string; rest: string | undefined } {
  const [sentence, ...rest] = (why || `The ${window} window has ended.`).split("\n");
  return { sentence, rest: rest.length > 0 ? rest.join("\n") : undefined };
}

/** The card id of a session name ("varnok-" and the id); "varnok-actions" has none. */
export function session_card(session: string): string | null {
  return session === "varnok-actions" ? null : session.slice("varnok-".length);
}
