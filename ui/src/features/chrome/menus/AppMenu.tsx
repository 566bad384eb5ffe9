import { Check } from "lucide-react";
import type { ReactNode } from "react";
import { DEFAULT_FILE_ANYWHERE } from "../../../store/settings";
import { useController } from "../../../ui/controller";
import { bind_it_yourself_note } from "../../capture";
import type { AppController } from "../app-controller";
import { open_legal } from "../legal/legal-documents";
import { accelerator_symbols } from "../../../ui/key-hints";
import { send_feedback } from "./feedback";
import { check_for_update, set_anywhere, set_notify } from "./menu-actions";
import "./menus.css";

const UPDATE_ROW = { idle: "Check for updates…", checking: "Checking…", current: "Up to date" } as const;

interface RowProps {
  ticked?: boolean;
  disabled?: boolean;
  shortcut?: string;
  act: () => void;
  children: ReactNode;
}

function Row({ ticked = false, disabled = false, shortcut, act, children }: RowProps) {
  return (
    <button className="row" disabled={disabled} onClick={act}>
      <span className="tick">{ticked && <Check className="mark" />}</span>
      <span className="menu-name">{children}</span>
      {shortcut !== undefined && <span className="menu-shortcut">{shortcut}</span>}
    </button>
  );
}

/** The logo badge's menu: notifications, the capture shortcut, updates, the legal documents and feedback. */
export function AppMenu({ app }: { app: AppController }) {
  const { notify, file_anywhere, capture_binding, version, update_check } = useController(app);
  const closing = (act: () => void) => () => {
    app.close_menus();
    act();
  };
  return (
    <div className="menu app-menu" onMouseDown={(event) => event.stopPropagation()}>
      <div className="menu-head">
        <span className="menu-label">Varnok</span>
        {version !== "" && <span className="menu-version">v{version}</span>}
      </div>
      <div className="menu-rows">
        <Row ticked={notify} act={() => void set_notify(app, !notify)}>
          Notify when a card needs you
        </Row>
        <Row
          ticked={file_anywhere !== ""}
          shortcut={accelerator_symbols(file_anywhere || DEFAULT_FILE_ANYWHERE)}
          act={() => void set_anywhere(app, file_anywhere === "")}
        >
          File a task from anywhere
        </Row>
        {capture_binding !== undefined && (
          <p className="menu-note capture-command">
            {bind_it_yourself_note(capture_binding.why)} <code>{capture_binding.command}</code>
          </p>
        )}
        <Row disabled={update_check === "checking"} act={() => void check_for_update(app)}>
          {UPDATE_ROW[update_check]}
        </Row>
        <Row act={closing(() => open_legal("terms"))}>Legal information</Row>
        <Row act={closing(() => void send_feedback())}>Send feedback…</Row>
      </div>
    </div>
  );
}
