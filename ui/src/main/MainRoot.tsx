import { LegalDialog, MainWindow, type AppController } from "../features/chrome";
import { FeatureBoundary } from "../ui/FeatureBoundary";

/** The main window's page: one root, made once the state root is known, and the legal dialog beside it. */
export function MainRoot({ app }: { app: AppController }) {
  return (
    <>
      <FeatureBoundary name="The window">
        <MainWindow app={app} />
      </FeatureBoundary>
      <FeatureBoundary name="The legal pages">
        <LegalDialog />
      </FeatureBoundary>
    </>
  );
}
