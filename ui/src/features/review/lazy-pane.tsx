import { lazy_view } from "../../ui/lazy-view";
import type { ReviewPaneProps } from "./ReviewPane";

/** The review pane, with the diff view and the highlighter, loaded once a card's files are first shown. */
export const ReviewPane = lazy_view<typeof import("./ReviewPane"), ReviewPaneProps>(
  () => import("./ReviewPane"),
  (code) => code.ReviewPane,
);
