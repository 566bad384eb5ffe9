import { useEffect, useRef, useState } from "react";
import { ResultText } from "../../ui/ResultText";
import { STATE_LABELS, type LiveRun } from "./live-run";

export interface LiveRunPanelProps {
  run: LiveRun;
  over_board: boolean;
  stop(): void;
  dismiss(): void;
  show(): void;
  kill(): void;
}

/** Whole seconds since the run started, redrawn once a second while it runs. */
function useElapsed(run: LiveRun): number {
  const [now, set_now] = useState(Date.now());
  useEffect(() => {
    if (run.state !== "running") return;
    const timer = setInterval(() => set_now(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [run.state]);
  return Math.max(0, Math.floor((now - run.startedAt) / 1000));
}

/** The run line by line until it ends, then its window's buttons while the window lives. */
export function LiveRunPanel(props: LiveRunPanelProps) {
  const { run } = props;
  const elapsed = useElapsed(run);
  const list = useRef<HTMLOListElement>(null);
  useEffect(() => {
    const element = list.current;
    if (element) element.scrollTop = element.scrollHeight;
  }, [run.lines.length]);
  const running = run.state === "running";
  return (
    <section className={`action-run ${run.state}${props.over_board ? " over-board" : ""}`}>
      <div className="run-head">
        <span className="pill-dot" aria-hidden />
        <span className="run-name">{run.action.name}</span>
        <span className="run-state">{STATE_LABELS[run.state]}</span>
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
