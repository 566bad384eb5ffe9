/** The project-level runs' log, read while the project is open: only the deaths of their windows matter here. */

import { PROJECT_LOG } from "../../../store/paths";
import { unusable_time, type EventLine } from "../../../store/events/lines";
import { is_object } from "../../../store/json";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import { died_event, type WithExtensions } from "../core/board-extensions";
import type { ProjectSession } from "../core/project-session";
import type { LogReading, WithStore } from "../core/stores";
import { skipped_line_text } from "./refused-line";

/** What reading the project's run log uses of the board. */
export type ProjectLogReading = BoardAccess & WithChrome & WithExtensions & LogReading & WithStore;

async function apply_project_lines(b: ProjectLogReading, session: ProjectSession, lines: readonly EventLine[], total: number): Promise<number | false | undefined> {
  if (session.disposed) return false;
  let stop: number | undefined;
  for (const line of lines) {
    const event = line.varnok;
    if (!is_object(event) || event.type !== "died") continue;
    const bad_time = unusable_time(line);
    if (bad_time) {
      b.chrome.report_error(skipped_line_text("the project's run log", bad_time));
      continue;
    }
    const died = died_event(event);
    const ok = await b.events.run(
      () => b.extensions.record_run_death(session.project, undefined, died, typeof line.at === "number" ? line.at : 0),
      (error) => b.chrome.report_error(`Could not record a project run's line dying: ${error}`),
    );
    if (!ok) {
      stop = line.n;
      break;
    }
  }
  const consumed = stop ?? total;
  if (consumed !== (session.board.projectEvents ?? 0)) await b.change_board(session.id, (board) => ({ ...board, projectEvents: consumed }));
  return stop;
}

/** Follows "_project" from the board's count until the project is left; its watch stays while the project has a tab. */
export async function read_project_log(b: ProjectLogReading, session: ProjectSession): Promise<void> {
  const stop = await b.store.kept_logs.follow(
    { project: session.id, log: PROJECT_LOG },
    (lines, total) => {
      const run = apply_project_lines(b, session, lines, total);
      b.track_log_handler(run);
      return run;
    },
    { start_count: session.board.projectEvents ?? 0, report_problem: (text) => b.chrome.report_error(text) },
  );
  session.own(stop);
}
