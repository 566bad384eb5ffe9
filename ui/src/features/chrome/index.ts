/** The main window around the board: its root, notices, error lines and toasts, and its start-up. */
export { AppController, type AppSnapshot } from "./app-controller";
export { MainWindow } from "./MainWindow";
