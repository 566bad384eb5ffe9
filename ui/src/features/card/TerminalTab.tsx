import { useEffect, useState } from "react";
import { failure_text } from "../../bridge/transport";
import type { Board, Task } from "../../store/board-types";
import { card_scratch_dir } from "../../store/paths";
import type { Project } from "../../store/projects";
import {
  drop_queued,
  interrupt_agent,
  move_card,
  open_question,
  queue_message,
  resume_card,
  shown_sub,
  type BoardController,
  type LiveTaskState,
} from "../board";
import { Composer } from "../composer";
import type { UsageRecord } from "../transcript";
import { AgentSessionView } from "./AgentSessionView";
import type { CardPaneController, CardPaneState } from "./card-pane-controller";
import { run_error, terminal_body, type PlaceholderButton } from "./terminal-body";
import { WindowSessionView } from "./WindowSessionView";

export interface TerminalTabProps {
  board: BoardController;
  pane: CardPaneController;
  pane_state: CardPaneState;
  project: Project;
  board_state: Board;
  card: Task | undefined;
  live: LiveTaskState;
  trusted: ReadonlySet<string> | undefined;
}

/** Runs a pane operation; a failure becomes an error line on the card. */
function reported(board: BoardController, card_id: string | undefined, run: () => Promise<unknown>): void {
  run().catch((error) => board.chrome.report_error(failure_text(error), card_id));
}

function CardComposer({ board, pane, referenced, project, card, live, said }: {
  board: BoardController;
  pane: CardPaneController;
  referenced: string | undefined;
  project: Project;
  card: Task;
  live: LiveTaskState;
  said: readonly string[];
}) {
  const on = (run: () => Promise<unknown>) => reported(board, card.id, run);
  return (
    <Composer
      taskId={card.id}
      sub={live.sub}
      running={Boolean(live.session)}
      said={said}
      queued={card.queued ?? []}
      scratch={() => card_scratch_dir(board.root, { project: project.id, card: card.id })}
      onQueue={(text) => on(() => queue_message(board, project, card.id, text))}
      onDrop={(index) => on(() => drop_queued(board, project, card.id, index))}
      onInterrupt={() => on(() => interrupt_agent(board, project, card.id))}
      reference={{ card: referenced, onTaken: () => pane.reference_taken(), onFocus: (focused) => pane.set_composer_focus(focused) }}
    />
  );
}

/** The Terminal tab: a run's window, else the card's live session with the composer, else a placeholder. */
export function TerminalTab({ board, pane, pane_state, project, board_state, card, live, trusted }: TerminalTabProps) {
  const [said, set_said] = useState<readonly string[]>([]);
  useEffect(() => set_said([]), [card?.id, live.session]);
  const body = terminal_body(card, live, pane_state.shown);

  if (body.kind === "window") {
    const shown = body.window;
    const owner = shown.project_level || !card ? undefined : card;
    return (
      <WindowSessionView
        key={`${shown.session}:${shown.window}`}
        id={owner?.id ?? "_project"}
        session={shown.session}
        window={shown.window}
        why={run_error(owner ? owner.ranByAction : board_state.ranByProjectAction, shown.window)}
        onProblem={(text) => board.chrome.report_error(text, owner?.id)}
        onLeave={() => pane.leave_window()}
      />
    );
  }
  if (body.kind === "session" && card) {
    const first_repo = project.repos.find((repo) => repo.name === card.repos[0]);
    return (
      <div className="terminal-tab">
        <AgentSessionView
          key={card.id}
          id={card.id}
          root={board.root}
          project={project.id}
          rollouts={pane.rollouts}
          transcript={live.transcript}
          repo={first_repo?.path}
          repoName={card.repos[0]}
          trusted={trusted}
          agent={card.agent ?? board.chrome.preferred_agent()}
          sub={shown_sub(live)}
          question={open_question(live)}
          home={pane_state.home}
          onProblem={(text) => board.chrome.report_error(text, card.id)}
          onUsage={(usage: UsageRecord) => reported(board, card.id, () => board.patch_card_in(project.id, card.id, { usage }))}
          onSaid={set_said}
        />
        <CardComposer board={board} pane={pane} referenced={pane_state.referenced} project={project} card={card} live={live} said={said} />
      </div>
    );
  }
  if (body.kind !== "placeholder") return null;
  const press: Record<PlaceholderButton, () => Promise<unknown>> = {
    Unarchive: () => board.patch_card_in(project.id, card!.id, { archivedAt: undefined }),
    Reopen: () => move_card(board, card!.id, "development"),
    "Resume session": () => resume_card(board, project, card!),
  };
  const button = body.button;
  return (
    <div className="terminal-tab">
      <div className="pane-placeholder">
        <p>{body.text}</p>
        {button && card && (
          <button type="button" className="primary" onClick={() => reported(board, card.id, press[button])}>
            {button}
          </button>
        )}
      </div>
      {body.composer && card && <CardComposer board={board} pane={pane} referenced={pane_state.referenced} project={project} card={card} live={live} said={[]} />}
    </div>
  );
}
