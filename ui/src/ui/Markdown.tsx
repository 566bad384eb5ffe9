import { LazyModule, useLazyModule } from "./lazy-module";
import type { MarkdownViewProps } from "./MarkdownView";

/**
 * The Markdown parser and renderer are loaded on first use: nothing on the board at start shows
 * Markdown. The board starts the load once a card is near being opened (`preload_markdown`).
 */
const renderer = new LazyModule(() => import("./MarkdownView"));

/** Starts loading the Markdown renderer. */
export const preload_markdown = renderer.preload;

/** Markdown written by people or agents, drawn by `MarkdownView` once its code is loaded. */
export function Markdown(props: MarkdownViewProps) {
  const code = useLazyModule(renderer);
  return code ? <code.MarkdownView {...props} /> : <div className={props.className} />;
}
