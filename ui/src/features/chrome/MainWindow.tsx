import { useEffect, useMemo, useState, type CSSProperties } from "react";
import { ready } from "../../bridge/events";
import { useController, useControllerPart } from "../../ui/controller";
import { default_model } from "../../store/agent/user-config";
import { board_columns, board_minimum, BoardView, ModelSourceContext, select_card, type ModelSource } from "../board";
import { WindowActions } from "../actions";
import { PROJECT_LOG } from "../../store/paths";
import { PrerequisitesNotice } from "../settings";
import { UpdateNotice } from "../update";
import type { AppController } from "./app-controller";
import { useAgentRows } from "./capacity/use-agent-rows";
import { ErrorStrip } from "./ErrorStrip";
import { MainBoard } from "./MainBoard";
import { listen_to_keys } from "./keyboard";
import { ask_commit_before_done, leave_done_refusal, set_pass_levers } from "./notice-actions";
import { BillingNotice, DoneRefusalNotice, InitialiseFolderNotice } from "./Notices";
import { ProjectConfiguration } from "./ProjectConfiguration";
import { initialise_picked, new_project } from "./start/first-project";
import { StartScreen } from "./start/StartScreen";
import { start_main_window } from "./start-up";
import { AssistantDock } from "../assistant";
import { ProjectTabs } from "./tabs/ProjectTabs";
import { Toasts } from "./Toasts";
import { FeatureBoundary } from "../../ui/FeatureBoundary";

/**
 * The main window's root: the start screen, under the missing-tools notice, while no project
 * exists; else the notices and error lines above the project tabs, the open project's board,
 * the toasts over it, and the configuration sheet while a project is being configured.
 */
export function MainWindow({ app }: { app: AppController }) {
  const chrome = useController(app);
  const board = useControllerPart(app.board, (state) => ({ project: state.project, board: state.board }));
  const rows = useAgentRows(app);
  const [view] = useState(() => {
    const made = new BoardView(app.board);
    made.other_reference = (card) => {
      if (!app.pane.take_reference(card)) app.assistant.reference_card(card);
    };
    return made;
  });
  const [actions] = useState(
    () =>
      new WindowActions(app.board, {
        agent_tool_problem: (agent) => app.checker.check_agent(agent),
        show_window: ({ owner, session, window }) => app.pane.show_run_window({ session, window, project_level: owner === PROJECT_LOG }),
      }),
  );
  const models = useMemo<ModelSource>(() => ({ agent_models: (agent) => app.store.agent_models.agent_models(agent), default_model }), [app]);
  useEffect(() => {
    // The runs are in the board before the project opens: reading its logs may fire arrival runs.
    const stop_actions = actions.install();
    const stop_start_up = start_main_window(app);
    const stop_keys = listen_to_keys(app, {
      new_card: () => app.board.snapshot().project && view.open_sheet(),
      search: () => view.focus_search(),
      new_project: () => void new_project(app),
    });
    // Effects run children first, so every listener below is in place when the page signals ready.
    ready();
    return () => {
      stop_keys();
      stop_start_up();
      stop_actions();
    };
  }, [app, view, actions]);

  const prerequisites = (
    <FeatureBoundary name="The missing-tools notice">
      <PrerequisitesNotice problems={chrome.problems} check={() => app.run_prerequisite_check(true)} />
    </FeatureBoundary>
  );
  if (!board.project) {
    // Until the start-up has looked for a project to open, the window shows neither screen.
    return (
      <div className="app">
        {prerequisites}
        {!chrome.opening && (
          <FeatureBoundary name="The start screen">
            <StartScreen app={app} />
          </FeatureBoundary>
        )}
      </div>
    );
  }
  const open = board.project;
  const refusal = chrome.done_refusal;
  const refused_card = refusal && board.board.tasks.find((card) => card.id === refusal.id);
  const folder_offer = chrome.initialise_notice;
  const on_board = (id: string) => board.board.tasks.some((card) => card.id === id);
  const select = (id: string) => void select_card(app.board, id);
  const columns = board_columns(board.project.columns ?? [], board.board.tasks).length;
  return (
    <main className="app" style={{ "--board-min": `${board_minimum(columns)}px` } as CSSProperties}>
      <FeatureBoundary name="The notices">
        {refusal && refused_card && (
          <DoneRefusalNotice
            title={refused_card.title}
            changes={refusal.changes}
            ask={() => void ask_commit_before_done(app)}
            leave={() => void leave_done_refusal(app)}
          />
        )}
        {folder_offer && (
          <InitialiseFolderNotice
            notice={folder_offer}
            initialise={() => void initialise_picked(app, folder_offer)}
            cancel={() => app.dismiss_initialise_notice()}
          />
        )}
        {prerequisites}
        <UpdateNotice updates={app.updates} current={chrome.version} kind={chrome.install_kind} />
        <BillingNotice names={chrome.billing_names} on={chrome.pass_levers} toggle={() => void set_pass_levers(app, !chrome.pass_levers)} />
      </FeatureBoundary>
      <FeatureBoundary name="The error lines">
        <ErrorStrip
          errors={chrome.errors}
          on_board={on_board}
          select={select}
          dismiss={(id) => app.dismiss_error(id)}
          dismiss_all={() => app.clear_errors()}
        />
      </FeatureBoundary>
      <FeatureBoundary name="The project tabs">
        <ProjectTabs app={app} rows={rows} />
      </FeatureBoundary>
      <ModelSourceContext.Provider value={models}>
        <MainBoard app={app} view={view} actions={actions} />
        <FeatureBoundary name="The assistant" shows={open.id}>
          <AssistantDock assistant={app.assistant} board={app.board} />
        </FeatureBoundary>
      </ModelSourceContext.Provider>
      <FeatureBoundary name="The toasts">
        <Toasts toasts={chrome.toasts} dismiss={(id) => app.dismiss_toast(id)} />
      </FeatureBoundary>
      {chrome.configuring && (
        <ModelSourceContext.Provider value={models}>
          <FeatureBoundary name="The project's settings">
            <ProjectConfiguration app={app} project={chrome.configuring} />
          </FeatureBoundary>
        </ModelSourceContext.Provider>
      )}
    </main>
  );
}
