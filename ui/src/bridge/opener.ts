import { call } from "./transport";

/** Opens a mail, telephone or web address with the system's handler. */
export function open_url(url: string): Promise<void> {
  return call<void>("plugin:opener|open_url", { url });
}

/** Shows a file or folder in the system's file manager. */
export function reveal_item_in_dir(path: string): Promise<void> {
  return call<void>("plugin:opener|reveal_item_in_dir", { paths: [path] });
}
