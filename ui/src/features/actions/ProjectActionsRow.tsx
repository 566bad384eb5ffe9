import { useController } from "../../ui/controller";
import { ActionButtons } from "./ActionButtons";
import { ActionPanels } from "./ActionPanels";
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
  return <ActionPanels actions={actions} over_board />;
}
