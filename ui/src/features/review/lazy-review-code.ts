import { LazyModule } from "../../ui/lazy-module";

/**
 * The diff parser and widgets and the highlighter's grammars are a large part of the page that
 * only an open review (or the anchoring of its comments) runs: a review pane starts loading
 * them as it opens, while its diffs are read.
 */
export const review_code = new LazyModule(() => import("./review-code"));
