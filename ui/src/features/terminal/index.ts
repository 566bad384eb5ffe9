/** The live terminal of a session host pane. */
export { TerminalView, type TerminalViewProps } from "./TerminalView";
