import { useEffect } from "react";
import { ready } from "../bridge/events";

/** The capture panel's root until the capture form fills it. */
export function PanelRoot() {
  useEffect(() => ready(), []);
  return <main className="panel-root" />;
}
