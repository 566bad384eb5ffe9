/**
 * What other features add to the window's chrome: the manual update check of the application
 * menu and the project assistant that gives the first-project introduction. Each has a default
 * that does what the window can do without that feature; the feature replaces it when the
 * window is put together.
 */

import type { Project } from "../../store/projects";

export interface ChromeExtensions {
  /** Checks for a newer version; answers whether one was found (its notice then shows). */
  check_for_update(): Promise<boolean>;
  /** Puts the introduction before everything the project assistant's conversation holds. */
  introduce_assistant(project: Project, text: string): void;
}

/** The chrome on its own: no updater, no assistant conversation. */
export function chrome_alone(): ChromeExtensions {
  return {
    check_for_update: async () => {
      throw new Error("checking for updates is not available in this build yet");
    },
    introduce_assistant: () => undefined,
  };
}
