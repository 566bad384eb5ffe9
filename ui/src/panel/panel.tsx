import { createRoot } from "react-dom/client";
import "../look/app.css";
import "../features/board/form/form.css";
import "../features/capture/capture.css";
import { PanelRoot } from "./PanelRoot";

createRoot(document.getElementById("root")!).render(<PanelRoot />);
