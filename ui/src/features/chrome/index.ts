/** The main window around the board: its root, notices, error lines and toasts, tabs and menus, and its start-up. */
export { AppController, type AppSnapshot } from "./app-controller";
export type { ChromeExtensions } from "./chrome-extensions";
export { LegalDialog } from "./legal/LegalDialog";
export { MainWindow } from "./MainWindow";
export type { QuitPromptTexts } from "./quit/quit-texts";
