import { useController } from "../../ui/controller";
import { ActionButtons } from "./ActionButtons";
import type { CardActions } from "./card-actions";
import { LiveRunPanel } from "./LiveRunPanel";
import { ParamsForm } from "./ParamsForm";

/** The selected card's action buttons, under them the params form being filled and the card's live run. */
export function CardActionsBlock({ actions }: { actions: CardActions }) {
  const state = useController(actions);
  useController(actions.board);
  const card = actions.selected();
  if (!card) return null;
  const runnable = actions.runnable(card);
  const live = Object.hasOwn(state.live, card.id) ? state.live[card.id] : undefined;
  const running = live?.state === "running" ? live.action.name : undefined;
  return (
    <>
      {runnable.length > 0 && (
        <div className="head-actions">
          <ActionButtons actions={runnable} running={running} describe={(action) => actions.describe(action)} press={(action) => actions.press(action)} />
        </div>
      )}
      {state.arming && (
        <ParamsForm
          action={state.arming}
          typed={state.typed}
          over_board={false}
          asked={actions.asked(state.arming)}
          type={(name, text) => actions.type(name, text)}
          run={() => actions.run(state.arming!)}
          leave={() => actions.disarm()}
        />
      )}
      {live && (
        <LiveRunPanel
          run={live}
          over_board={false}
          stop={() => actions.stop()}
          dismiss={() => actions.dismiss()}
          show={() => actions.show()}
          kill={() => void actions.kill_window()}
        />
      )}
    </>
  );
}
