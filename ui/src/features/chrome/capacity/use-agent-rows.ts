import { useMemo } from "react";
import { useController } from "../../../ui/controller";
import { merge_agent_rows, project_agent_rows, type AgentRow } from "../../board";
import type { WindowBoard } from "../window-core";

/** The agents list's rows: the open project's, from its live state at once, then every other project's. */
export function useAgentRows(app: WindowBoard): AgentRow[] {
  const { project, board } = useController(app.board);
  const { records, turns, other_rows } = useController(app.board.live);
  return useMemo(() => {
    const current = project ? project_agent_rows(board, project, records[project.id] ?? {}, turns, "open") : [];
    return merge_agent_rows(current, other_rows, project?.id);
  }, [project, board, records, turns, other_rows]);
}
