import { useController } from "../../ui/controller";
import { ActionButtons } from "./ActionButtons";
import { LiveRunPanel } from "./LiveRunPanel";
import { ParamsForm } from "./ParamsForm";
import type { ProjectActions } from "./project-actions";

/** The project row's buttons, beside "New task". */
export function ProjectActionButtons({ actions }: { actions: ProjectActions }) {
  useController(actions);
  useController(actions.board);
  const live = actions.live();
  return (
    <ActionButtons
      actions={actions.runnable()}
      running={live?.state === "running" ? live.action.name : undefined}
      describe={(action) => actions.describe(action)}
      last_run={(action) => actions.last_run(action)}
      press={(action) => actions.press(action)}
    />
  );
}

/** The project's params form and live run, over the board under the project row. */
export function ProjectRunPanel({ actions }: { actions: ProjectActions }) {
  const state = useController(actions);
  const live = actions.live();
  return (
    <>
      {state.arming && (
        <ParamsForm
          action={state.arming}
          typed={state.typed}
          over_board
          asked={actions.asked(state.arming)}
          type={(name, text) => actions.type(name, text)}
          run={() => actions.run(state.arming!)}
          leave={() => actions.disarm()}
        />
      )}
      {live && (
        <LiveRunPanel
          run={live}
          over_board
          stop={() => actions.stop()}
          dismiss={() => actions.dismiss()}
          show={() => actions.show()}
          kill={() => void actions.kill_window()}
        />
      )}
    </>
  );
}
