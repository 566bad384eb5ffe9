/** The main window around the board: its root, notices, error lines and toasts, tabs and menus, and its start-up. */
export { AppController } from "./app-controller";
export type { AppSnapshot } from "./window-core";
export type { ChromeExtensions } from "./chrome-extensions";
export { LegalDialog } from "./legal/LegalDialog";
export { MainWindow } from "./MainWindow";
