import { useController } from "../../ui/controller";
import { ActionButtons } from "./ActionButtons";
import { ActionPanels } from "./ActionPanels";
import type { CardActions } from "./card-actions";

/** The selected card's action buttons, under them the params form being filled and the card's live run. */
export function CardActionsBlock({ actions }: { actions: CardActions }) {
  useController(actions);
  useController(actions.board);
  const card = actions.selected();
  if (!card) return null;
  const runnable = actions.runnable(card);
  const live = actions.live();
  const running = live?.state === "running" ? live.action.name : undefined;
  return (
    <>
      {runnable.length > 0 && (
        <div className="head-actions">
          <ActionButtons actions={runnable} running={running} describe={(action) => actions.describe(action)} press={(action) => actions.press(action)} />
        </div>
      )}
      <ActionPanels actions={actions} over_board={false} />
    </>
  );
}
