import { lazy_view } from "../../../ui/lazy-view";
import type { ConfigSheetProps } from "./ConfigSheet";

/** The project's configuration sheet, loaded when it is first opened. */
export const ConfigSheet = lazy_view<typeof import("./ConfigSheet"), ConfigSheetProps>(
  () => import("./ConfigSheet"),
  (code) => code.ConfigSheet,
);
