import { LazyModule } from "../../ui/lazy-module";

/**
 * The diff views and the highlighter's grammars are a large part of the page that only an open
 * review draws: they load once a card's pane is about to open (`preload_review`), or as a review
 * pane opens, while its diffs are read.
 */
export const review_code = new LazyModule(() => import("./review-code"));

/** Starts loading the review's views. */
export const preload_review = review_code.preload;
