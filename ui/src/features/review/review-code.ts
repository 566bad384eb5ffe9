/** The review's code that only an open review runs: the diff parser, the diff and file views with the highlighter. */
export { parse_diff_result } from "./diff-parse";
export { DiffPanel } from "./DiffPanel";
export { FileTextView } from "./FileTextView";
