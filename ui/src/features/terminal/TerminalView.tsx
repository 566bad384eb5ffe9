import "@xterm/xterm/css/xterm.css";
import { useEffect, useRef } from "react";
import "./terminal.css";
import { TerminalAttachment } from "./terminal-attachment";

export interface TerminalViewProps {
  /** The view's owner: the card id, or "_project" for a project-level window. */
  id: string;
  /** The card whose session or window is shown. */
  task?: string;
  /** The command window to show; without it the card's agent session. */
  window?: string;
}

/** The live terminal of a pane: what it prints, every keystroke sent to it, its size kept equal to the widget's. */
export function TerminalView({ id, task, window }: TerminalViewProps) {
  const container = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const attachment = new TerminalAttachment(container.current!, { id, task, window });
    return () => void attachment.unmount();
    // A view is mounted once per owner; a new owner is a new view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  return <div className="terminal" ref={container} />;
}
