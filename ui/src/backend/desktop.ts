import { invoke } from "../bridge/invoke";

/** The desktop around the pages: the capture panel, the main window, the tray's quit question, notifications. */

export interface PanelSize {
  width: number;
  height: number;
}

/** Opens the capture panel, at the size the user last gave it when there is one. */
export const panel_open = (size: PanelSize | null) => invoke<null>("panel_open", { size });
export const panel_close = () => invoke<null>("panel_close");
export const panel_resize = (height: number) => invoke<null>("panel_resize", { height });
export const window_show = () => invoke<null>("window_show");
/** Whether a start of the program asked for the capture panel (`--capture`) since the last call; each asks once. */
export const take_capture_request = () => invoke<boolean>("take_capture_request");
/** Shows the tray's quit form while agents work (with what they are), or its normal form for null. */
export const quit_waiting = (waiting: string | null) => invoke<null>("quit_waiting", { waiting });
/** Whether anything on the desktop shows the tray icon, so its menu can be reached. */
export const tray_shown = () => invoke<boolean>("tray_shown");
export const notify_card = (title: string, body: string, project: string, card: string) =>
  invoke<null>("notify_card", { title, body, project, card });
