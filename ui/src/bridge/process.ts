import { call } from "./transport";

/** Ends the application with that status (the quit flow's last step). */
export function exit(code: number): Promise<void> {
  return call<void>("plugin:process|exit", { code });
}

/** Starts the application again and ends this instance. */
export function relaunch(): Promise<void> {
  return call<void>("plugin:process|restart");
}
