import { call } from "./transport";

/** The application's version as built ("plugin:app|version"). */
export function version(): Promise<string> {
  return call<string>("plugin:app|version");
}

export function name(): Promise<string> {
  return call<string>("plugin:app|name");
}
