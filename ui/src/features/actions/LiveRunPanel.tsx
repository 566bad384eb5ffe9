import { useEffect, useRef, useState } from "react";
import { ResultText } from "../../ui/ResultText";
import { live_state, run_seconds, STATE_LABELS, type LiveRun } from "./live-run";

export interface LiveRunPanelProps {
  run: LiveRun;
  over_board: boolean;
  stop(): void;
  dismiss(): void;
  show(): void;
  kill(): void;
}

/** Whole seconds the run has gone on, redrawn once a second while it runs. */
function useElapsed(run: LiveRun, running: boolean): number {
  const [now, set_now] = useState(Date.now());
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => set_now(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return run_seconds(run, now);
}

/**
 * The run line by line while it and its window run, then how it ended; its window's buttons
 * while the window is there, ended or not.
 */
export function LiveRunPanel(props: LiveRunPanelProps) {
  const { run } = props;
  const shown = live_state(run);
  const elapsed = useElapsed(run, shown === "running");
  const list = useRef<HTMLOListElement>(null);
  useEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [run.lines.length]);
  // The operation itself: it can be stopped while it runs, and dismissed once it ended, its window running on or not.
  const running = run.state === "running";
  return (
    <section className={`action-run ${shown}${props.over_board ? " over-board" : ""}`}>
      <div className="run-head">
        <span className="pill-dot" aria-hidden />
        <span className="run-name">{run.action.name}</span>
        <span className="run-state">{STATE_LABELS[shown]}</span>
        <span className="run-elapsed">{elapsed}s</span>
        {running && run.stop && (
          <button type="button" className="run-stop" onClick={props.stop}>
            Stop
          </button>
        )}
        {!running && (
          <button type="button" className="dismiss" title="Dismiss" onClick={props.dismiss}>
            ×
          </button>
        )}
      </div>
      {run.lines.length > 0 && (
        <ol className="run-lines" ref={list}>
          {run.lines.map((line, index) => (
            <li key={index}>
              <ResultText text={line} />
            </li>
          ))}
        </ol>
      )}
      {run.window && (
        <div className="run-actions">
          <button type="button" className="ask" onClick={props.show}>
            Show the terminal
          </button>
          <button type="button" className="leave" onClick={props.kill}>
            Kill it
          </button>
          <span className="hint">nothing here reads what it prints</span>
        </div>
      )}
    </section>
  );
}
