/** The live terminal of a session host pane. */
export { preload_terminal, TerminalView, type TerminalViewProps } from "./TerminalView";
