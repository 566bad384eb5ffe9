import { listen } from "../bridge/events";

/**
 * The events the backend sends the pages, one listener per kind. Each answers the function
 * that stops listening.
 */

/** How a one-shot agent process ended: its exit code, or the error that kept it from being known. */
export interface TurnExit {
  code: number | null;
  error: string | null;
}

/** The ids a card's desktop notification was posted with. */
export interface NotificationClicked {
  project: string;
  card: string;
}

const agent_process_event = (id: string) => `claude:${id}`;

/** The tray menu's quit entries, by what they ask for. */
export const TRAY_QUIT_EVENTS = {
  quit: "varnok://quit",
  quit_now: "varnok://quit-now",
  quit_when_finished: "varnok://quit-when-finished",
  cancel_quit: "varnok://cancel-quit",
} as const;

export type TrayQuitChoice = keyof typeof TRAY_QUIT_EVENTS;

/** The set of running one-shot turns changed. */
/** What the session host tells of a card session's terminal: it fell quiet (with the known question it shows, else ""), or it printed again. */
export interface AgentQuiet {
  project: string;
  task: string;
  quiet: boolean;
  question: string;
}

export const on_agent_quiet = (handler: (news: AgentQuiet) => void) => listen<AgentQuiet>("agent_quiet", (event) => handler(event.payload));

export const on_turns_changed = (handler: () => void) => listen<null>("turns", () => handler());

/**
 * Output text of the pane a terminal view is attached to: the buffered output first, then live.
 * A view that fell far behind is sent the pane's buffer again instead of its backlog: `replay`
 * is true for that text, which stands for everything before it.
 */
export const on_view_output = (view: string, handler: (text: string, replay: boolean) => void) =>
  listen<string | { replay: string }>(`pty:${view}`, (event) =>
    typeof event.payload === "string" ? handler(event.payload, false) : handler(event.payload.replay, true),
  );

/** Each line of a one-shot agent process's standard output, without its line ending. */
export const on_agent_line = (id: string, handler: (line: string) => void) =>
  listen<string>(agent_process_event(id), (event) => handler(event.payload));

/** Each line of a one-shot agent process's error output. */
export const on_agent_error_line = (id: string, handler: (line: string) => void) =>
  listen<string>(`${agent_process_event(id)}:err`, (event) => handler(event.payload));

/** Once, after the process's output has ended and it has exited; nothing follows for that id. */
export const on_agent_exit = (id: string, handler: (exit: TurnExit) => void) =>
  listen<TurnExit>(`${agent_process_event(id)}:exit`, (event) => handler(event.payload));

export const on_tray_quit = (choice: TrayQuitChoice, handler: () => void) => listen<null>(TRAY_QUIT_EVENTS[choice], () => handler());

export const on_notification_clicked = (handler: (clicked: NotificationClicked) => void) =>
  listen<NotificationClicked>("varnok://notification-clicked", (event) => handler(event.payload));

/** A start of the program asked for the capture panel; `take_capture_request` takes the request. */
export const on_capture_asked = (handler: () => void) => listen<null>("varnok://capture-asked", () => handler());

/** The shell has shown this window as the capture panel (sent to the panel's page only). */
export const on_panel_shown = (handler: () => void) => listen<null>("varnok://panel-shown", () => handler());
