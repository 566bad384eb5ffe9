import { emit, listen } from "../bridge/events";
import type { PanelSize } from "./desktop";

/**
 * What the capture panel and the main window tell each other through the shell's event bus.
 * Both windows hear every one of them; each listens only for those addressed to it.
 */

/** A repository of the panel's project: the main window passes the project's records as they are. */
export type PanelRepo = {
  name: string;
  path: string;
  defaultBranch: string;
  setup?: string;
};

/** What the panel is told to show: the form for a project, or the notice that none is open. */
export type PanelOpenState =
  | { mode: "notice"; size?: PanelSize }
  | {
      mode: "panel";
      size?: PanelSize;
      /** The id the new card will get. */
      taskId: string;
      project: string;
      projectId: string;
      projects: { id: string; name: string }[];
      repos: PanelRepo[];
      /** Local branch names by repository; empty when the project is not the main window's. */
      branchesByRepo: Record<string, string[]>;
      ticketBranch?: string;
      slotsFree: boolean;
      agent: "claude" | "codex";
      /** The models Codex lists, once the main window has read them (the panel may not ask Codex itself). */
      codexModels?: string[];
    };

/**
 * A card to file: Backlog (start false) or Start. `fields` is the capture form's record; the
 * main window checks all of it before anything is filed.
 */
export interface PanelFileRequest {
  taskId: string;
  projectId: string;
  fields: unknown;
  start: boolean;
}

/** The events by name, with their payloads. */
export interface PanelEvents {
  /** Panel to main: its listeners are in place. */
  "varnok://panel-ready": null;
  /** Main to panel: in answer to panel-ready and panel-project. */
  "varnok://panel-open": PanelOpenState;
  /** Main to panel: the shortcut was pressed while the panel is up. */
  "varnok://panel-again": null;
  /** Panel to main: the id of the project the user chose. */
  "varnok://panel-project": string;
  "varnok://panel-file": PanelFileRequest;
  /** Main to panel: the answer to panel-file, an error text when the card was not filed. */
  "varnok://panel-wrote": { error?: string };
  /** Panel to main: the size the user resized the panel to. */
  "varnok://panel-sized": PanelSize;
  /** Panel to main: the panel is being dismissed. */
  "varnok://panel-gone": null;
  /** Panel to main: "Open the board" in the notice. */
  "varnok://panel-board": null;
}

export type PanelEvent = keyof PanelEvents;

export const on_panel_event = <E extends PanelEvent>(event: E, handler: (payload: PanelEvents[E]) => void) =>
  listen<PanelEvents[E]>(event, (heard) => handler(heard.payload));

export const emit_panel_event = <E extends PanelEvent>(event: E, payload: PanelEvents[E]) => emit(event, payload);
