import { useEffect } from "react";
import { ready } from "../bridge/events";

/** The main window's root until the board's chrome fills it. */
export function MainRoot() {
  // Effects run children first, so every listener below is in place when the page signals ready.
  useEffect(() => ready(), []);
  return (
    <main className="main-root">
      <h1 className="main-root-title">Varnok</h1>
    </main>
  );
}
