import { call } from "./transport";

/** Sets the calling page's zoom factor (1 is 100 %). */
export function set_zoom(value: number): Promise<void> {
  return call<void>("plugin:webview|set_webview_zoom", { value });
}
