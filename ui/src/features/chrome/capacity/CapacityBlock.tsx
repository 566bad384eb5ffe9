import { Minus, Plus } from "lucide-react";
import { failure_text } from "../../../bridge/transport";
import { useController, useControllerPart } from "../../../ui/controller";
import type { AgentRow } from "../../board";
import type { AppController } from "../app-controller";
import { show_card } from "../tabs/tab-operations";
import { rows_needing } from "./agent-sections";
import { AgentList } from "./AgentList";
import { fewer, more, set_cap } from "./cap";
import "./capacity.css";

/** At the right end of the tab bar: agents running against the cap, the cap's stepper, and the agents list. */
export function CapacityBlock({ app, rows }: { app: AppController; rows: readonly AgentRow[] }) {
  const { menu } = useController(app);
  const { cap } = useControllerPart(app.board, (state) => ({ cap: state.cap }));
  const { running } = useControllerPart(app.board.live, (state) => ({ running: state.running }));
  const needing = rows_needing(rows);
  const choose = (row: { id: string; projectId: string }) => {
    app.close_menus();
    show_card(app, row.projectId, row.id).catch((error) => app.report_error(`Could not open that agent's board: ${failure_text(error)}`));
  };
  return (
    <div className="capacity">
      <div className="live-count">
        <button
          className="count"
          onMouseDown={(event) => {
            event.stopPropagation();
            app.toggle_menu("agents");
          }}
        >
          {needing > 0 && (
            <span className="needs">
              <span className="dot" />
              {needing}
            </span>
          )}
          <span className="live">{running} /</span>
        </button>
        {rows.length > 0 && <AgentList rows={rows} open={menu === "agents"} choose={choose} />}
      </div>
      <div className="cap-stepper">
        <button title="One agent fewer" disabled={cap <= 1} onClick={() => void set_cap(app, fewer(cap))}>
          <Minus className="mark" />
        </button>
        <span className="cap">{cap}</span>
        <button title="One agent more" onClick={() => void set_cap(app, more(cap))}>
          <Plus className="mark" />
        </button>
      </div>
      <span className="count">live</span>
    </div>
  );
}
