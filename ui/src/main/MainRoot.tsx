import { LegalDialog, MainWindow, type AppController } from "../features/chrome";

/** The main window's page: one root, made once the state root is known, and the legal dialog beside it. */
export function MainRoot({ app }: { app: AppController }) {
  return (
    <>
      <MainWindow app={app} />
      <LegalDialog />
    </>
  );
}
