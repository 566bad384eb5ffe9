import { useController } from "../../ui/controller";
import { LiveRunPanel } from "./LiveRunPanel";
import { ParamsForm } from "./ParamsForm";
import type { PanelState, RunPanels } from "./run-panels";

/** The params form being filled and the live run of the card or project the controller acts on. */
export function ActionPanels<S extends PanelState>({ actions, over_board }: { actions: RunPanels<S>; over_board: boolean }) {
  const state = useController(actions);
  const live = actions.live();
  return (
    <>
      {state.arming && (
        <ParamsForm
          action={state.arming}
          typed={state.typed}
          over_board={over_board}
          asked={actions.asked(state.arming)}
          type={(name, text) => actions.type(name, text)}
          run={() => actions.run(state.arming!)}
          leave={() => actions.disarm()}
        />
      )}
      {live && (
        <LiveRunPanel
          run={live}
          over_board={over_board}
          stop={() => actions.stop()}
          dismiss={() => actions.dismiss()}
          show={() => actions.show()}
          kill={() => void actions.kill_window()}
        />
      )}
    </>
  );
}
