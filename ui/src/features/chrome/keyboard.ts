/** The main window's one key listener: each key that asks for something has its default prevented. */

import { failure_text } from "../../bridge/transport";
import { is_fullscreen, set_fullscreen } from "../../bridge/window";
import { open_project } from "../board";
import { key_intent, type KeyIntent } from "./keys";
import { apply_zoom } from "./start-up";
import type { ChromeState, ErrorLines, Quitting, ShownSettings, WindowBoard, WindowStore } from "./window-core";
import { zoom_step } from "./zoom";

/** What other parts of the window do for the keys they own (the new-card sheet, search, the dock). */
export interface KeyActions {
  new_card?: () => void;
  new_project?: () => void;
  search?: () => void;
  assistant_dock?: () => void;
}

/** What the keys reach of the window. */
type KeyedWindow = WindowBoard & WindowStore & ErrorLines & ShownSettings & Quitting & ChromeState<"zoom" | "open_tabs">;

/** Applies the zoom and saves it; a failed save keeps the zoom applied. */
export async function set_zoom(app: ShownSettings & WindowStore & ErrorLines, zoom: number): Promise<void> {
  apply_zoom(app, zoom);
  try {
    const settings = await app.store.settings.read_settings();
    await app.store.settings.write_settings({ ...settings, zoom });
  } catch (error) {
    app.report_error(`Could not save the window zoom: ${failure_text(error)}`);
  }
}

/** Full screen on and off; the window system may have left it meanwhile, so its state is asked first. */
async function toggle_full_screen(): Promise<void> {
  await set_fullscreen(!(await is_fullscreen()));
}

function act(app: KeyedWindow, intent: KeyIntent, actions: KeyActions): boolean {
  switch (intent.kind) {
    case "zoom":
      void set_zoom(app, zoom_step(app.snapshot().zoom, intent.key));
      return true;
    case "full_screen":
      toggle_full_screen().catch(() => undefined);
      return true;
    case "quit":
      app.quit_flow.quit_asking();
      return true;
    case "open_tab": {
      const project = app.board.snapshot().projects.find((known) => known.id === intent.project);
      if (project) void open_project(app.board, project);
      return true;
    }
    default: {
      const action = actions[intent.kind];
      action?.();
      return true;
    }
  }
}

export function listen_to_keys(app: KeyedWindow, actions: KeyActions): () => void {
  const on_key = (event: KeyboardEvent) => {
    const board = app.board.snapshot();
    const intent = key_intent(event, {
      open_tabs: app.snapshot().open_tabs,
      open_project: board.project?.id,
      known_projects: new Set(board.projects.map((project) => project.id)),
    });
    if (intent && act(app, intent, actions)) event.preventDefault();
  };
  window.addEventListener("keydown", on_key);
  return () => window.removeEventListener("keydown", on_key);
}
