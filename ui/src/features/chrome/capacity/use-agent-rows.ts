import { useMemo } from "react";
import { useControllerPart } from "../../../ui/controller";
import { merge_agent_rows, project_agent_rows, type AgentRow } from "../../board";
import type { WindowBoard } from "../window-core";

/** The agents list's rows: the open project's, from its live state at once, then every other project's. */
export function useAgentRows(app: WindowBoard): AgentRow[] {
  const { project, board } = useControllerPart(app.board, (state) => ({ project: state.project, board: state.board }));
  const { records, turns, other_rows } = useControllerPart(app.board.live, (state) => ({
    records: project ? app.board.live.project(project.id) : undefined,
    turns: state.turns,
    other_rows: state.other_rows,
  }));
  return useMemo(() => {
    const current = project ? project_agent_rows(board, project, records ?? {}, turns, "open") : [];
    return merge_agent_rows(current, other_rows, project?.id);
  }, [project, board, records, turns, other_rows]);
}
