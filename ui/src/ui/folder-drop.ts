/** Taking a folder dragged from a file manager onto an element: its path, as if picked. */

import type { DragEvent } from "react";
import { dropped_paths } from "../bridge/window";

/** A drag that carries links to files or folders; the page's own drags (repo rows, cards) carry none. */
const carries_paths = (event: DragEvent): boolean => Array.from(event.dataTransfer.types).includes("text/uri-list");

/** The element's drag handlers: the first dropped path goes to `take`; other drags keep their defaults. */
export function folder_drop(take: (path: string) => void) {
  return {
    onDragOver: (event: DragEvent) => {
      if (!carries_paths(event)) return;
      event.preventDefault();
      event.dataTransfer.dropEffect = "copy";
    },
    onDrop: (event: DragEvent) => {
      if (!carries_paths(event)) return;
      event.preventDefault();
      event.stopPropagation();
      dropped_paths()
        .then((paths) => {
          if (paths[0] !== undefined) take(paths[0]);
        })
        .catch(() => undefined);
    },
  };
}
