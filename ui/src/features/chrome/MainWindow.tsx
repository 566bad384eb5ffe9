import { useEffect } from "react";
import { ready } from "../../bridge/events";
import { useController } from "../../ui/controller";
import { BoardColumns, select_card } from "../board";
import { CardPane } from "../card";
import type { AppController } from "./app-controller";
import { ErrorStrip } from "./ErrorStrip";
import { listen_to_keys } from "./keyboard";
import { ask_commit_before_done, leave_done_refusal, set_pass_levers } from "./notice-actions";
import { BillingNotice, DoneRefusalNotice } from "./Notices";
import { start_main_window } from "./start-up";
import { Toasts } from "./Toasts";

/** The main window's root: notices, error lines and toasts around the open project's board. */
export function MainWindow({ app }: { app: AppController }) {
  const chrome = useController(app);
  const board = useController(app.board);
  const live = useController(app.board.live);
  useEffect(() => {
    const stop_start_up = start_main_window(app);
    const stop_keys = listen_to_keys(app, {});
    // Effects run children first, so every listener below is in place when the page signals ready.
    ready();
    return () => {
      stop_keys();
      stop_start_up();
    };
  }, [app]);

  const refusal = chrome.done_refusal;
  const refused_card = refusal && board.board.tasks.find((card) => card.id === refusal.id);
  const on_board = (id: string) => board.board.tasks.some((card) => card.id === id);
  const select = (id: string) => void select_card(app.board, id);
  return (
    <main className="main-window">
      {refusal && refused_card && (
        <DoneRefusalNotice
          title={refused_card.title}
          changes={refusal.changes}
          ask={() => void ask_commit_before_done(app)}
          leave={() => void leave_done_refusal(app)}
        />
      )}
      {board.project && (
        <BillingNotice names={chrome.billing_names} on={chrome.pass_levers} toggle={() => void set_pass_levers(app, !chrome.pass_levers)} />
      )}
      {board.project && (
        <ErrorStrip
          errors={chrome.errors}
          on_board={on_board}
          select={select}
          dismiss={(id) => app.dismiss_error(id)}
          dismiss_all={() => app.clear_errors()}
        />
      )}
      {board.project ? (
        <div className="board-split">
          <BoardColumns project={board.project} board={board.board} live={live.records[board.project.id] ?? {}} selected={board.selected} select={select} />
          <CardPane board={app.board} pane={app.pane} trusted={chrome.trusted} initials={chrome.initials} />
        </div>
      ) : (
        <h1 className="main-root-title">Varnok</h1>
      )}
      {board.project && <Toasts toasts={chrome.toasts} dismiss={(id) => app.dismiss_toast(id)} />}
    </main>
  );
}
