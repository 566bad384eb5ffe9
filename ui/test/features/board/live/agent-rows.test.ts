import { describe, expect, it } from "vitest";
import {
  foreign_session_rows,
  merge_agent_rows,
  project_agent_rows,
  unseen_agent_rows,
  type AgentRow,
  type RowsProject,
  type RowsScope,
} from "../../../../src/features/board/live/agent-rows";
import type { LiveTaskState } from "../../../../src/features/board/live/live-record";
import type { Turn } from "../../../../src/features/board/live/sessions";
import type { Board, Task } from "../../../../src/store/board-types";
import { card } from "../card-fixture";

const project: RowsProject = { id: "p1", name: "Shop", columns: [{ id: "qa", name: "Needs QA", after: "review" }] };
const head = (one: Task) => ({ project: "Shop", title: one.title, id: one.id, projectId: "p1" });

describe("project_agent_rows", () => {
  const dev = card("11111111", { column: "development" });
  const review = card("22222222", { column: "review" });
  const qa = card("33333333", { column: "qa" });
  const lint: Turn = { card: dev.id, action: "Lint" };

  it.each<[string, Task, LiveTaskState, Turn[], RowsScope, Omit<AgentRow, "project" | "title" | "id" | "projectId">[]]>([
    ["a card without session, turn or need gives none", dev, {}, [], "open", []],
    ["a working agent: a row without a badge", dev, { session: true, sub: "working" }, [], "open", [{ column: "Development" }]],
    ["an idle agent: a row with its need", dev, { session: true, sub: "idle" }, [], "open", [{ column: "Development", needs: "idle" }]],
    ["a sub-state without a session counts not", dev, { sub: "waiting" }, [], "open", []],
    ["a died agent without session", { ...dev, agentDied: "x" }, {}, [], "open", [{ column: "Development", needs: "died" }]],
    [
      "a running prompt action: the card row without a badge, then the turn",
      dev,
      { session: true, sub: "idle" },
      [lint],
      "open",
      [{ column: "Development" }, { column: "Lint · running" }],
    ],
    ["a turn alone, without session", dev, {}, [lint], "open", [{ column: "Lint · running" }]],
    ["a Review card being merged in the open project", review, { merging: true }, [], "open", []],
    [
      "a Review card of another project with a running turn: only the turn's row",
      review,
      {},
      [{ card: review.id, action: "Check" }],
      "other",
      [{ column: "Check · running" }],
    ],
    ["commits ahead count in the open project", qa, { ahead: true }, [], "open", [{ column: "Needs QA", needs: "changed" }]],
    ["commits ahead count not in another project", qa, { ahead: true }, [], "other", []],
  ])("%s", (_, one, record, turns, scope, rows) => {
    const board: Board = { version: 2, tasks: [one] };
    expect(project_agent_rows(board, project, { [one.id]: record }, turns, scope)).toEqual(rows.map((row) => ({ ...head(one), ...row })));
  });

  it("keeps board order and gives each card its own turns", () => {
    const board: Board = { version: 2, tasks: [review, dev] };
    const rows = project_agent_rows(board, project, { [dev.id]: { session: true, sub: "waiting" } }, [lint], "open");
    expect(rows.map((row) => [row.id, row.column, row.needs])).toEqual([
      [review.id, "Review", "review"],
      [dev.id, "Development", undefined],
      [dev.id, "Lint · running", undefined],
    ]);
  });
});

describe("rows no board explains", () => {
  const sessions = ["varnok-11111111", "varnok-99999999", "varnok-actions", "varnok-notacard"];

  it("lists each card session of a card on no board, by its name", () => {
    expect(foreign_session_rows(sessions, new Set(["11111111"]))).toEqual([
      { project: "Another Varnok on this machine", title: "varnok-99999999", column: "" },
    ]);
  });

  it.each([
    [3, 1],
    [2, 0],
    [1, 0],
    [null, 0],
  ])("a machine count of %j beside two card sessions gives %i unseen agents", (machine, unseen) => {
    expect(unseen_agent_rows(sessions, machine)).toEqual(
      Array.from({ length: unseen }, () => ({ project: "Another Varnok on this machine", title: "An agent this Varnok cannot see", column: "" })),
    );
  });
});

describe("merge_agent_rows", () => {
  const row = (projectId: string | undefined, title: string): AgentRow => ({ project: "x", title, column: "", ...(projectId ? { projectId } : {}) });
  it("puts the open project's rows first and drops the other list's rows of it", () => {
    const current = [row("p1", "now")];
    const other = [row("p1", "stale"), row("p2", "other"), row(undefined, "unseen")];
    expect(merge_agent_rows(current, other, "p1").map((one) => one.title)).toEqual(["now", "other", "unseen"]);
    expect(merge_agent_rows([], other, undefined).map((one) => one.title)).toEqual(["stale", "other", "unseen"]);
  });
});
