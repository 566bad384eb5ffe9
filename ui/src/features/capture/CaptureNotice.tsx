import { emit_panel_event } from "../../backend/panel-events";

/** The panel when no project is open: only a way back to the board, which the main window opens. */
export function CaptureNotice() {
  return (
    <>
      <p className="capture-notice">No project is open, so there is nowhere to file this.</p>
      <footer className="capture-foot end">
        <button type="button" className="capture-act primary" onClick={() => void emit_panel_event("varnok://panel-board", null).catch(() => undefined)}>
          Open the board
        </button>
      </footer>
    </>
  );
}
