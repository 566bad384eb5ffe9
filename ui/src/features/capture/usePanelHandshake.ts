import { useEffect, useState } from "react";
import { emit_panel_event, on_panel_event, type PanelOpenState } from "../../backend/panel-events";
import { on_panel_shown } from "../../backend/events";
import { ready } from "../../bridge/events";

export interface Handshake {
  /** What the main window last told the panel to show; none until its first answer. */
  open: PanelOpenState | undefined;
  /** How many times the shortcut was pressed again while the panel was up. */
  again: number;
}

/**
 * The panel's start: it listens for its open state and for further presses, lets the shell
 * deliver events, and then, once its window is shown, tells the main window it is ready to be
 * told what to show. A window made ahead waits hidden, its page loaded, until it is opened.
 */
export function usePanelHandshake(): Handshake {
  const [open, set_open] = useState<PanelOpenState | undefined>(undefined);
  const [again, set_again] = useState(0);
  useEffect(() => {
    const stops = [
      on_panel_event("varnok://panel-open", (state) => set_open(state)),
      on_panel_event("varnok://panel-again", () => set_again((count) => count + 1)),
    ];
    ready();
    const stop_waiting = when_shown(() => emit_panel_event("varnok://panel-ready", null).catch(() => undefined));
    return () => {
      stop_waiting();
      stops.forEach((stop) => stop());
    };
  }, []);
  return { open, again };
}

/**
 * Calls `then` once, when the window is shown: it has the focus, or the shell says it showed it.
 * The webview may call a page "visible" while its window was made hidden and never shown, but
 * such a window never has the focus; a Wayland compositor may show the window without giving it
 * the focus, so the shell's word counts too. Answers what stops the waiting.
 */
function when_shown(then: () => void): () => void {
  const events = ["visibilitychange", "focus"] as const;
  let told_shown = false;
  const stop_hearing = on_panel_shown(() => {
    told_shown = true;
    check();
  });
  const stop = () => {
    events.forEach((event) => window.removeEventListener(event, check));
    stop_hearing();
  };
  const check = () => {
    if (document.visibilityState !== "visible" || !(told_shown || document.hasFocus())) return;
    stop();
    then();
  };
  events.forEach((event) => window.addEventListener(event, check));
  check();
  return stop;
}
