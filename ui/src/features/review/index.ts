/** The review of a card: its diff per repo, its files, line comments and review rounds. */
export { ReviewPane } from "./lazy-pane";
export type { ReviewPaneProps } from "./ReviewPane";
export type { EditBuffer } from "./edit-buffer";
export { board_review, type ReviewBoard } from "./review-board";
export { review_anchoring } from "./review-anchoring";
export { ready_comments } from "./comment-placing";
