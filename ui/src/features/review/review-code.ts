/** The review's views that only an open review draws: the diff and file views, with the highlighter. */
export { DiffPanel } from "./DiffPanel";
export { FileTextView } from "./FileTextView";
