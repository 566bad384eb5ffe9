import { lazy_view } from "./lazy-view";
import type { MarkdownProps } from "./MarkdownText";

export type { MarkdownProps } from "./MarkdownText";

/** Markdown as `MarkdownText` draws it; the parser and its syntax extensions are a chunk of their own. */
export const Markdown = lazy_view<MarkdownProps>(() => import("./MarkdownText").then((module) => module.MarkdownText));
