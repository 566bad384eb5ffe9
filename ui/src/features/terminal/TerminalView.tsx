import "@xterm/xterm/css/xterm.css";
import { useEffect, useRef } from "react";
import "./terminal.css";
import { LazyModule } from "../../ui/lazy-module";
import type { TerminalAttachment } from "./terminal-attachment";
import { load_terminal_fonts } from "./terminal-font";

export interface TerminalViewProps {
  /** The view's owner: the card id, or "_project" for a project-level window. */
  id: string;
  /** The card whose session or window is shown. */
  task?: string;
  /** The command window to show; without it the card's agent session. */
  window?: string;
}

/**
 * The terminal widget's code, the largest part of the page, is loaded on first use rather than
 * with the page, and the terminal's fonts with it; a session view loads them ahead
 * (`preload_terminal`) so they are there when shown.
 */
const widget_code = new LazyModule(() => Promise.all([import("./terminal-attachment"), load_terminal_fonts()]).then(([code]) => code));

/** Starts loading the terminal widget: a session view that may show a terminal is open. */
export const preload_terminal = widget_code.preload;

/** The live terminal of a pane: what it prints, every keystroke sent to it, its size kept equal to the widget's. */
export function TerminalView({ id, task, window }: TerminalViewProps) {
  const container = useRef<HTMLDivElement>(null);
  useEffect(() => {
    let attachment: TerminalAttachment | undefined;
    let unmounted = false;
    widget_code.load().then(({ TerminalAttachment }) => {
      if (!unmounted) attachment = new TerminalAttachment(container.current!, { id, task, window });
    }, () => undefined);
    return () => {
      unmounted = true;
      void attachment?.unmount();
    };
    // A view is mounted once per owner; a new owner is a new view.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
  return <div className="terminal-host" ref={container} />;
}
