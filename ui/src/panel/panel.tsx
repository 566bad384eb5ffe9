import { createRoot } from "react-dom/client";
import "../look/app.css";
import "../features/board/form/form.css";
// The attachment strip's own rules, which the form's give way to.
import "../features/composer/composer.css";
import "../features/capture/capture.css";
import { PanelRoot } from "./PanelRoot";

createRoot(document.getElementById("root")!).render(<PanelRoot />);
