import { X } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { panel_close } from "../../backend/desktop";
import { emit_panel_event } from "../../backend/panel-events";
import { start_dragging } from "../../bridge/window";
import { resolveHome } from "../../store/root";
import { CaptureForm, type KeptFields } from "./CaptureForm";
import { CaptureNotice } from "./CaptureNotice";
import { usePanelHandshake } from "./usePanelHandshake";
import { usePanelSizing } from "./usePanelSizing";

/**
 * The capture panel's page: a frame with its own drag strip and close button around the form
 * for a project, or the notice that none is open. It owns no board data: what it shows comes
 * from the main window, and filing is a request the main window answers.
 */
export function CapturePanel() {
  const root = useRef<HTMLDivElement>(null);
  const { open, again } = usePanelHandshake();
  const sized = usePanelSizing(root, open);
  const [home] = useState(() => quietly(resolveHome()));
  const [kept, set_kept] = useState<KeptFields | undefined>(undefined);
  // Set by the form: what leaving must do first (discard the pasted images unless they were filed).
  const before_leaving = useRef<() => Promise<void>>(async () => undefined);
  const leaving = useRef(false);

  if (open?.mode === "panel" && kept === undefined) set_kept({ title: "", details: "", agent: open.agent, model: "" });

  const dismiss = useCallback(async () => {
    if (leaving.current) return;
    leaving.current = true;
    await before_leaving.current();
    await emit_panel_event("varnok://panel-gone", null).catch(() => undefined);
    await panel_close().catch(() => undefined);
  }, []);

  useEffect(() => {
    const escape = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || event.defaultPrevented) return;
      event.preventDefault();
      void dismiss();
    };
    window.addEventListener("keydown", escape);
    return () => window.removeEventListener("keydown", escape);
  }, [dismiss]);

  return (
    <div ref={root} className={sized ? "capture sized" : "capture"}>
      <div className="capture-drag" onMouseDown={(event) => event.button === 0 && void start_dragging().catch(() => undefined)}>
        <span className="capture-grip" />
      </div>
      <button type="button" className="capture-close" title="Close" aria-label="Close" onClick={() => void dismiss()}>
        <X className="mark" aria-hidden />
      </button>
      {open?.mode === "panel" && kept && (
        <CaptureForm
          key={open.taskId}
          state={open}
          kept={kept}
          keep={(change) => set_kept((now) => now && { ...now, ...change })}
          again={again}
          home={home}
          before_leaving={before_leaving}
          dismiss={dismiss}
        />
      )}
      {open?.mode === "notice" && <CaptureNotice />}
    </div>
  );
}

/** The promise, with its failure left to whoever awaits it. */
function quietly<T>(promise: Promise<T>): Promise<T> {
  promise.catch(() => undefined);
  return promise;
}
