import { useEffect } from "react";
import { preload_terminal, TerminalView } from "../terminal";
import { session_card, window_gone_text } from "./session-texts";
import { useWindowExists } from "./use-window-exists";

export interface WindowSessionProps {
  /** The card id when the run is the selected card's, else "_project". */
  id: string;
  /** The run's session label. */
  session: string;
  window: string;
  /** The error of the run that owns the window, when it has one. */
  why: string | undefined;
  onProblem(text: string): void;
  onLeave(): void;
}

/** A run's command window: its terminal while it exists, then why it ended, with a way back to the agent. */
export function WindowSessionView({ id, session, window, why, onProblem, onLeave }: WindowSessionProps) {
  const card = session_card(session);
  const exists = useWindowExists(card, window, onProblem);
  useEffect(preload_terminal, []);
  const gone = window_gone_text(why, window);
  return (
    <div className="session-view">
      <div className="session-bar">
        <span className="cwd">{`${window} window`}</span>
        <button type="button" className="leave-window" onClick={onLeave}>
          Back to the agent
        </button>
      </div>
      {exists === "yes" && <TerminalView id={id} task={card ?? undefined} window={window} />}
      {exists === "no" && (
        <div className="window-gone">
          <p>{gone.sentence}</p>
          {gone.rest !== undefined && <pre>{gone.rest}</pre>}
          <button type="button" className="primary" onClick={onLeave}>
            Back to the agent
          </button>
        </div>
      )}
    </div>
  );
}
