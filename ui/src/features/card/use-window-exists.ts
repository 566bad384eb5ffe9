import { useEffect, useState } from "react";
import { has_window } from "../../backend/command-windows";
import { failure_text } from "../../bridge/transport";
import { WINDOW_CHECK_MS } from "./limits";

export type WindowExistence = "pending" | "yes" | "no";

/**
 * Whether the session host still has the window: asked at once and then every 2 seconds while
 * the view stays; answers that come after the view went are dropped. A failed ask is
 * reported and leaves the last answer standing.
 */
export function useWindowExists(card: string | null, window: string, on_problem: (text: string) => void): WindowExistence {
  const [exists, set_exists] = useState<WindowExistence>("pending");
  useEffect(() => {
    let gone = false;
    set_exists("pending");
    const ask = () =>
      has_window(card, window).then(
        (answer) => gone || set_exists(answer ? "yes" : "no"),
        (error) => gone || on_problem(`Could not ask tmux about the ${window} window: ${failure_text(error)}`),
      );
    void ask();
    const timer = setInterval(ask, WINDOW_CHECK_MS);
    return () => {
      gone = true;
      clearInterval(timer);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [card, window]);
  return exists;
}
