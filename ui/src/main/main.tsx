import { createRoot } from "react-dom/client";
import "../look/app.css";
import { MainRoot } from "./MainRoot";

createRoot(document.getElementById("root")!).render(<MainRoot />);
