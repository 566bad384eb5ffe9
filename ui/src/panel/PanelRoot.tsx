import { CapturePanel } from "../features/capture";

/** The capture panel's page: one root. */
export function PanelRoot() {
  return <CapturePanel />;
}
