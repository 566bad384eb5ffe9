import { useEffect, useState } from "react";
import { emit_panel_event, on_panel_event, type PanelOpenState } from "../../backend/panel-events";
import { ready } from "../../bridge/events";

export interface Handshake {
  /** What the main window last told the panel to show; none until its first answer. */
  open: PanelOpenState | undefined;
  /** How many times the shortcut was pressed again while the panel was up. */
  again: number;
}

/**
 * The panel's start: it listens for its open state and for further presses, lets the shell
 * deliver events, and then tells the main window it is ready to be told what to show.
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
    emit_panel_event("varnok://panel-ready", null).catch(() => undefined);
    return () => stops.forEach((stop) => stop());
  }, []);
  return { open, again };
}
