import type { ReactNode } from "react";
import { createPortal } from "react-dom";

/**
 * A menu placed by window coordinates, drawn in the page's body rather than where its control is:
 * the card pane's body is a contained box (so that a key typed in it does not lay out the whole
 * window again), and a fixed box inside it would be placed and clipped by that body instead.
 */
export function FloatingMenu({ children }: { children: ReactNode }) {
  return createPortal(children, document.body);
}
