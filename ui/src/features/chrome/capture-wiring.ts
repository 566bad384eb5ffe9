/** The capture panel's glue in the main window: the shortcut follows the setting, the panel's events are heard. */

import { take_capture_request } from "../../backend/desktop";
import { mcp_server } from "../../backend/application";
import { on_capture_asked } from "../../backend/events";
import { failure_text } from "../../bridge/transport";
import { bind_it_yourself_text, capture_command, CaptureGlue, CaptureShortcut } from "../capture";
import { accelerator_symbols } from "../../ui/key-hints";
import type { ChromeState, ErrorLines, PreferredAgent, ShownSettings, WindowBoard, WindowStore } from "./window-core";

type CaptureWindow = WindowBoard &
  WindowStore &
  ErrorLines &
  PreferredAgent &
  ShownSettings &
  ChromeState<"branches" | "panel_size" | "file_anywhere">;

/**
 * `entered` settles when the start-up has entered its project, drawn its board (or found none)
 * and read the shortcut's settings: entering a project empties the error lines, so the shortcut
 * is taken after it and a refusal stays in view; taking it makes the panel ahead, which would
 * compete with the board; a press opens the panel at its saved size.
 */
export function wire_capture(app: CaptureWindow, entered: Promise<unknown>): () => void {
  const glue = new CaptureGlue({
    board: app.board,
    report_error: (text, card) => app.report_error(text, card),
    preferred_agent: () => app.preferred_agent(),
    branches: () => app.snapshot().branches,
    saved_size: () => app.snapshot().panel_size,
    remember_size: async (size) => {
      app.panel_size_changed(size);
      await app.store.settings.set_panel_size(size);
    },
    codex_models: () => app.store.agent_models.codex_model_list(),
  });
  const shortcut = new CaptureShortcut({
    press: () => glue.press(),
    report_error: (text) => app.report_error(text),
    symbols: accelerator_symbols,
    bind_instead: (accelerator, why) =>
      void mcp_server().then(
        (program) => {
          const command = capture_command(program);
          app.capture_binding_changed({ command, why });
          app.report_error(bind_it_yourself_text(why, accelerator_symbols(accelerator), command));
        },
        (error) => app.report_error(`Could not name the command that files a task from anywhere: ${failure_text(error)}`),
      ),
    taken: () => app.capture_binding_changed(undefined),
  });
  // A start of the program may ask for the panel (`--capture`), before this listens as well as after.
  const take_request = () =>
    take_capture_request().then(
      (asked) => {
        if (asked && !stopped) glue.press();
      },
      (error) => app.report_error(`Could not open the capture panel: ${failure_text(error)}`),
    );
  let stop_asking = () => {};
  const stop_listening = glue.listen();
  const follow = () => shortcut.set(app.snapshot().file_anywhere);
  let stop_following = () => {};
  let stopped = false;
  void entered.then(() => {
    if (stopped) return;
    stop_following = app.subscribe(follow);
    follow();
    stop_asking = on_capture_asked(() => void take_request());
    void take_request();
  });
  // The shell keeps a grab until it is given up, so a page that goes away gives its accelerator up.
  const unload = () => shortcut.stop();
  window.addEventListener("pagehide", unload);
  return () => {
    stopped = true;
    window.removeEventListener("pagehide", unload);
    stop_following();
    stop_asking();
    stop_listening();
    shortcut.stop();
  };
}
