import type { Action } from "../../store/projects";

export interface ActionButtonsProps {
  actions: readonly Action[];
  /** The action of the live run that is running, if any: its button says so, and every button waits. */
  running: string | undefined;
  describe(action: Action): string;
  /** The summary class of the action's last run (project row only). */
  last_run?(action: Action): string | undefined;
  press(action: Action): void;
}

/** One "run-action" button per action, labelled with its name. */
export function ActionButtons(props: ActionButtonsProps) {
  return (
    <>
      {props.actions.map((action) => {
        const summary = props.last_run?.(action);
        return (
          <button
            key={action.name}
            type="button"
            className={summary ? `run-action ${summary}` : "run-action"}
            title={props.describe(action)}
            disabled={props.running !== undefined}
            onClick={() => props.press(action)}
          >
            {props.running === action.name ? `${action.name}…` : action.name}
          </button>
        );
      })}
    </>
  );
}
