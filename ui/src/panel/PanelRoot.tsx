import { CapturePanel } from "../features/capture";
import { FeatureBoundary } from "../ui/FeatureBoundary";

/** The capture panel's page: one root. */
export function PanelRoot() {
  return (
    <FeatureBoundary name="The capture panel">
      <CapturePanel />
    </FeatureBoundary>
  );
}
