import { useEffect, useLayoutEffect, useRef, useState } from "react";
import type { AgentKind } from "../../store/board-types";
import type { Question } from "../board";
import type { SubState } from "../../store/events/hooks";
import type { StateRoot } from "../../store/root";
import { preload_terminal, TerminalView } from "../terminal";
import { TranscriptView, type RolloutSessions, type UsageRecord } from "../transcript";
import { PINNED_WITHIN_PX } from "./limits";
import { display_path, empty_transcript_text, prompt_hint, usage_record, user_messages } from "./session-texts";
import { useTranscript } from "./use-transcript";

export interface AgentSessionProps {
  /** The card id. */
  id: string;
  root: StateRoot;
  project: string;
  rollouts: RolloutSessions;
  transcript: string | undefined;
  /** The path and name of the card's first repository. */
  repo: string | undefined;
  repoName: string | undefined;
  trusted: ReadonlySet<string> | undefined;
  agent: AgentKind;
  sub: SubState | undefined;
  /** The question the agent waits on in its terminal, if any. */
  question?: Question;
  home: string | undefined;
  onProblem(text: string): void;
  onUsage(record: UsageRecord): void;
  onSaid(said: string[]): void;
}

/** Reports what changed since the last report; a new reading reports again from scratch. */
function useReports(props: AgentSessionProps, state: ReturnType<typeof useTranscript>): void {
  const last = useRef<{ said?: string; usage?: string }>({});
  useEffect(() => {
    last.current = {};
  }, [props.transcript, props.agent, props.id, props.repoName]);
  useEffect(() => {
    const said = user_messages(state.entries);
    const text = said.join("\n");
    if (text === last.current.said) return;
    last.current.said = text;
    props.onSaid(said);
    // A follower's new state shares its rows with the last one, so the state itself is what changes.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state]);
  useEffect(() => {
    const record = usage_record(state);
    if (!record) return;
    const text = JSON.stringify(record);
    if (text === last.current.usage) return;
    last.current.usage = text;
    props.onUsage(record);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state.usage, state.model]);
}

/** The card's agent session: the transcript read from the agent's files, or its live terminal. */
export function AgentSessionView(props: AgentSessionProps) {
  const { id, agent, sub, home } = props;
  const [terminal, set_terminal] = useState(false);
  useEffect(preload_terminal, []);
  const state = useTranscript(
    { root: props.root, project: props.project, card: id, agent, transcript: props.transcript, repo_name: props.repoName, rollouts: props.rollouts },
    props.onProblem,
  );
  useReports(props, state);

  const list = useRef<HTMLDivElement>(null);
  const pinned = useRef(true);
  useLayoutEffect(() => {
    if (pinned.current && list.current) list.current.scrollTop = list.current.scrollHeight;
  }, [state, terminal, sub]);
  const on_scroll = () => {
    const element = list.current!;
    pinned.current = element.scrollHeight - element.scrollTop - element.clientHeight < PINNED_WITHIN_PX;
  };

  const hint = prompt_hint({ sub, question: props.question, agent, repo: props.repo, transcript: props.transcript, trusted: props.trusted, home });
  return (
    <div className="session-view">
      <div className="session-bar">
        <span className="cwd">{state.cwd !== undefined ? display_path(state.cwd, home) : "no transcript yet"}</span>
        {state.model !== undefined && <span className="model">{state.model}</span>}
        <span className="session-toggle">
          <button type="button" className={terminal ? "" : "on"} onClick={() => set_terminal(false)}>
            Transcript
          </button>
          <button type="button" className={terminal ? "on" : ""} onClick={() => set_terminal(true)}>
            Terminal
          </button>
        </span>
      </div>
      {terminal ? (
        <TerminalView id={id} task={id} />
      ) : (
        <>
          {hint && (
            <div className="session-prompt-hint">
              <span>{hint.text}</span>
              <button type="button" onClick={() => set_terminal(true)}>
                Answer it
              </button>
            </div>
          )}
          <div className="session-transcript" ref={list} onScroll={on_scroll}>
            {state.entries.length === 0 && hint?.kind !== "trust" && <p className="session-empty">{empty_transcript_text(props.transcript, agent)}</p>}
            <TranscriptView entries={state.entries} working={sub === "working" || Boolean(state.working)} />
          </div>
        </>
      )}
    </div>
  );
}
