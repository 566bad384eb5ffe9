/** The review of a card: its diff per repo, its files, line comments and review rounds. */
import "./review.css";
import "react-diff-view/style/index.css";
import { lazy_view } from "../../ui/lazy-view";
import type { ReviewPaneProps } from "./ReviewPane";

export type { ReviewPaneProps, EditBuffer } from "./ReviewPane";
/** The diff views and the highlighter are a chunk of their own; their styles stay with the page's. */
export const ReviewPane = lazy_view<ReviewPaneProps>(() => import("./ReviewPane").then((module) => module.ReviewPane));
export { board_review, type ReviewBoard } from "./review-board";
export { review_anchoring } from "./review-anchoring";
export { ready_comments } from "./comment-placing";
