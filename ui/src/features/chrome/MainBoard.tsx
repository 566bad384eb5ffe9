import { memo, useMemo } from "react";
import { BoardFrame, useMergeSlots, type BoardView } from "../board";
import { CardActionsBlock, ProjectActionButtons, ProjectRunPanel, type WindowActions } from "../actions";
import { CardPane } from "../card";
import { board_review, ReviewPane } from "../review";
import { FeatureBoundary } from "../../ui/FeatureBoundary";
import { useController, useControllerPart } from "../../ui/controller";
import type { AppController } from "./app-controller";
import { board_pane_operations, CardMenuPart } from "./card-pane-parts";

export interface MainBoardProps {
  app: AppController;
  view: BoardView;
  actions: WindowActions;
}

/**
 * The open project's board and its card pane, wired to the window's parts. It follows only what
 * it shows, so the window's notices, menu, tabs and start-up facts, which change often while the
 * window opens, do not draw it again.
 */
export const MainBoard = memo(function MainBoard({ app, view, actions }: MainBoardProps) {
  const { project, selected } = useControllerPart(app.board, (state) => ({ project: state.project, selected: state.selected }));
  const { trusted, branches, initials, billed } = useControllerPart(app, (state) => ({
    trusted: state.trusted,
    branches: state.branches,
    initials: state.initials,
    billed: state.pass_levers && (state.billing_names?.length ?? 0) > 0,
  }));
  const slots = useMergeSlots(app.board);
  const operations = useMemo(() => board_pane_operations(app.board), [app.board]);
  const card_runs = useController(actions.cards);
  const running_actions = useMemo(() => actions.cards.running(), [actions, card_runs]);
  if (!project) return null;
  return (
    <FeatureBoundary name="The board" shows={project.id}>
      <BoardFrame
        board={app.board}
        view={view}
        trusted={trusted}
        branches={branches}
        billed={billed}
        slots={slots}
        configure={() => app.open_configuration(project)}
        card_pane={(editor) => (
          <FeatureBoundary name="The card" shows={selected}>
            <CardPane
              board={app.board}
              pane={app.pane}
              trusted={trusted}
              initials={initials}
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
              operations={operations}
            />
          </FeatureBoundary>
        )}
        show_task_tab={() => app.pane.set_tab("task")}
        project_actions={<ProjectActionButtons actions={actions.project} />}
        project_run={<ProjectRunPanel actions={actions.project} />}
        running_actions={running_actions}
      />
    </FeatureBoundary>
  );
});
