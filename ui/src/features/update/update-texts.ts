/** The update notice's texts and the rules that pick them. */

import type { QuitPromptTexts } from "../../ui/quit-prompt-texts";

/** The maker's home page, where a copy that cannot replace itself gets the new release. */
export const MAKER_SITE = "https://varnok.dev";

/** The restart's question while agents work: the quit question with the install's words. */
export function install_texts(version: string): QuitPromptTexts {
  return {
    title: `Install ${version}`,
    does: "the restart ends them",
    instead: "The update will still be here when you come back to it.",
    ok: "Restart now",
  };
}

/** Whether this copy installs a release itself: a copy from a system package does not. */
export function can_replace_itself(kind: string | null): boolean {
  return kind !== "deb" && kind !== "rpm";
}

export function notice_text(version: string, current: string, kind: string | null): string {
  const text = `Varnok ${version} is out. This is ${current}.`;
  return can_replace_itself(kind) ? text : `${text} This copy came from the .${kind}, so it cannot replace itself.`;
}
