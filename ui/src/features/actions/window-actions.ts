/**
 * The action runs of one window: the card head's and the project row's controllers over the
 * shared run state, and what they put into the board (arrival runs, the windows turns ask
 * for, the ends of run windows).
 */

import type { BoardExtensions, CardEventHandling } from "../board";
import { ActionRuns, type ActionHost } from "./action-runs";
import { CardActions } from "./card-actions";
import { ProjectActions } from "./project-actions";
import { open_turn_window } from "./turn-window";
import { card_window_died, project_window_died } from "./window-deaths";

export class WindowActions {
  readonly runs: ActionRuns;
  readonly cards: CardActions;
  readonly project: ProjectActions;

  constructor(b: CardEventHandling, host: ActionHost) {
    this.runs = new ActionRuns(b, host);
    this.cards = new CardActions(this.runs);
    this.project = new ProjectActions(this.runs);
  }

  /** What the board asks of the action runs. */
  extensions(): Pick<BoardExtensions, "run_arrival" | "open_requested_window" | "record_run_death"> {
    return {
      run_arrival: async (_project, card, action) => {
        await this.cards.run_on(card, action);
      },
      open_requested_window: (project, card, request) => open_turn_window(this.runs, project, card, request),
      record_run_death: (project, card, died, at) =>
        card ? card_window_died(this.runs, project.id, card.id, at, died) : project_window_died(this.runs, project.id, at, died),
    };
  }

  /** Plugs the runs into the board and keeps the controllers in step with it; answers how to undo that. */
  install(): () => void {
    const b = this.runs.b;
    b.extensions = { ...b.extensions, ...this.extensions() };
    const stops = [this.cards.follow(), this.project.follow()];
    return () => stops.forEach((stop) => stop());
  }
}
