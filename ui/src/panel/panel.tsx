import { createRoot } from "react-dom/client";
import "../look/app.css";
import { PanelRoot } from "./PanelRoot";

createRoot(document.getElementById("root")!).render(<PanelRoot />);
