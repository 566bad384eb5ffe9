/** The capture panel: its page, and the main window's side that opens it and files its cards. */
export { CapturePanel } from "./CapturePanel";
export { CaptureGlue, type CaptureHost } from "./capture-glue";
export { CaptureShortcut, type ShortcutOwner } from "./capture-shortcut";
export { bind_it_yourself_note, bind_it_yourself_text, capture_command, type BindReason } from "./capture-command";
