import { call } from "./transport";

/** Calls one of the application's own backend commands with its named arguments. */
export function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return call<T>(cmd, args);
}
