import { useEffect, useState } from "react";
import { failure_text } from "../../bridge/transport";
import type { AgentKind } from "../../store/board-types";
import type { StateRoot } from "../../store/root";
import {
  EMPTY_TRANSCRIPT,
  follow_codex_rollout,
  follow_transcript,
  read_codex_rollout_line,
  type RolloutSessions,
  type StopFollowing,
  type TranscriptState,
} from "../transcript";

export interface TranscriptSource {
  root: StateRoot;
  project: string;
  card: string;
  agent: AgentKind;
  /** The transcript path the agent's hooks reported. */
  transcript: string | undefined;
  /** The name of the card's first repository. */
  repo_name: string | undefined;
  rollouts: RolloutSessions;
}

/** Starts reading the card's session from the agent's own file, or answers undefined when there is nothing to read yet. */
function start_reading(source: TranscriptSource, on_state: (state: TranscriptState) => void, on_problem: (text: string) => void): Promise<StopFollowing> | undefined {
  if (source.transcript !== undefined) {
    const reader = source.agent === "codex" ? read_codex_rollout_line : undefined;
    return follow_transcript(source.transcript, on_state, on_problem, reader);
  }
  if (source.agent === "codex" && source.repo_name !== undefined) {
    const at = { project: source.project, card: source.card, repo: source.repo_name };
    return follow_codex_rollout(source.root, source.rollouts, at, on_state, on_problem);
  }
  return undefined;
}

/**
 * The card's transcript state, read anew from the empty state whenever the transcript path,
 * the agent, the card or its first repository changes; the reading stops when they change
 * or the view goes, and nothing it reads after that is taken.
 */
export function useTranscript(source: TranscriptSource, on_problem: (text: string) => void): TranscriptState {
  const [state, set_state] = useState<TranscriptState>(EMPTY_TRANSCRIPT);
  const { transcript, agent, card, repo_name } = source;
  useEffect(() => {
    let gone = false;
    let stop: StopFollowing | undefined;
    set_state(EMPTY_TRANSCRIPT);
    start_reading(source, (next) => gone || set_state(next), on_problem)?.then(
      (stop_reading) => (gone ? stop_reading() : (stop = stop_reading)),
      (error) => gone || on_problem(`Could not read the session transcript: ${failure_text(error)}`),
    );
    return () => {
      gone = true;
      stop?.();
    };
    // The reading belongs to these inputs; the rest of the source does not change with them.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [transcript, agent, card, repo_name]);
  return state;
}
