import { call } from "./transport";

/** Joins path components with the platform's separator ("plugin:path|join"). */
export function join(...paths: string[]): Promise<string> {
  return call<string>("plugin:path|join", { paths });
}

/** The user's home directory ("plugin:path|resolve_directory" of "home"). */
export function home_directory(): Promise<string> {
  return call<string>("plugin:path|resolve_directory", { directory: "home" });
}
