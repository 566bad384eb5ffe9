/** The live terminal of a session host pane. */
import "@xterm/xterm/css/xterm.css";
import "./terminal.css";
import { lazy_view } from "../../ui/lazy-view";
import type { TerminalViewProps } from "./TerminalView";

export type { TerminalViewProps } from "./TerminalView";

/** The terminal widget is a chunk of its own; its styles stay with the page's. */
export const TerminalView = lazy_view<TerminalViewProps>(() => import("./TerminalView").then((module) => module.TerminalView));
