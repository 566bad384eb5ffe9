import { createRoot } from "react-dom/client";
import "../look/app.css";
import "../features/chrome/chrome.css";
import "../features/board/board.css";
import "../features/board/form/form.css";
import "../features/board/merge-view/merge-view.css";
import "../features/settings/settings.css";
import "../features/assistant/assistant.css";
import "../features/actions/actions.css";
import "../features/update/update.css";
import { AppController } from "../features/chrome";
import { load_page_fonts } from "../ui/page-fonts";
import { AppStore } from "../store/app-store";
import { MainRoot } from "./MainRoot";

// The state root comes first; when it cannot be resolved nothing is mounted and the window stays empty.
// The page's faces load meanwhile, so the first screen is drawn in them.
Promise.all([AppStore.open(), load_page_fonts()]).then(([store]) => {
  createRoot(document.getElementById("root")!).render(<MainRoot app={new AppController(store)} />);
});
