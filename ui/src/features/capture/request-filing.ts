import { emit_panel_event, on_panel_event, type PanelFileRequest } from "../../backend/panel-events";
import { failure_text } from "../../bridge/transport";

/**
 * Asks the main window to file a card and answers its reply: nothing, or why it was not filed.
 * The answer's listener is in place before the request leaves, so the answer cannot be missed;
 * there is no time limit.
 */
export function request_filing(request: PanelFileRequest): Promise<string | undefined> {
  return new Promise((resolve) => {
    const stop = on_panel_event("varnok://panel-wrote", (answer) => {
      stop();
      const error = answer?.error;
      resolve(typeof error === "string" ? error : undefined);
    });
    emit_panel_event("varnok://panel-file", request).catch((error) => {
      stop();
      resolve(`Could not file the task: ${failure_text(error)}`);
    });
  });
}
