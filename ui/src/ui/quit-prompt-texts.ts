/**
 * One confirmation's texts: quitting, or restarting into an update. The window's quit flow asks
 * the question; the updater, a feature below the window, hands it the restart's words.
 */
export interface QuitPromptTexts {
  title: string;
  /** What happens to the working agents: "quitting ends them". */
  does: string;
  /** What to do instead, when there is something. */
  instead?: string;
  ok: string;
}
