import { memo } from "react";
import { BoardFrame, type BoardView, type TileSlots } from "../board";
import type { Project } from "../../store/projects";
import { CardActionsBlock, ProjectActionButtons, ProjectRunPanel, type WindowActions } from "../actions";
import { CardPane, type CardPaneOperations } from "../card";
import { board_review, ReviewPane } from "../review";
import { FeatureBoundary } from "../../ui/FeatureBoundary";
import type { AppController } from "./app-controller";
import type { AppSnapshot } from "./window-core";
import { CardMenuPart } from "./card-pane-parts";

export interface MainBoardProps extends Pick<AppSnapshot, "trusted" | "branches" | "initials"> {
  app: AppController;
  view: BoardView;
  actions: WindowActions;
  operations: CardPaneOperations;
  project: Project;
  selected: string | undefined;
  billed: boolean;
  slots: TileSlots;
  running_actions: Readonly<Record<string, string>>;
}

/**
 * The open project's board and its card pane, wired to the window's parts. Drawn again only when
 * one of its own inputs changes: the window's notices, tabs and start-up facts change often while
 * the window opens, and none of them is shown here.
 */
export const MainBoard = memo(function MainBoard(props: MainBoardProps) {
  const { app, actions, project, selected, trusted } = props;
  return (
    <FeatureBoundary name="The board" shows={project.id}>
      <BoardFrame
        board={app.board}
        view={props.view}
        trusted={trusted}
        branches={props.branches}
        billed={props.billed}
        slots={props.slots}
        configure={() => app.open_configuration(project)}
        card_pane={(editor) => (
          <FeatureBoundary name="The card" shows={selected}>
            <CardPane
              board={app.board}
              pane={app.pane}
              trusted={trusted}
              initials={props.initials}
              parts={{
                editor,
                menu: (part) => <CardMenuPart board={app.board} part={part} />,
                files: (part) => (
                  <FeatureBoundary key={part.card.id} name="The review">
                    <ReviewPane {...part} root={app.store.root} board={board_review(app.board, part.project)} />
                  </FeatureBoundary>
                ),
                actions: () => <CardActionsBlock actions={actions.cards} />,
              }}
              operations={props.operations}
            />
          </FeatureBoundary>
        )}
        show_task_tab={() => app.pane.set_tab("task")}
        project_actions={<ProjectActionButtons actions={actions.project} />}
        project_run={<ProjectRunPanel actions={actions.project} />}
        running_actions={props.running_actions}
      />
    </FeatureBoundary>
  );
});
