/**
 * Before the app exits: what the agents wrote to their cards' logs and nobody applied yet is
 * put on the boards, so the boards on disk agree with the logs. (A project that is not open
 * reads its logs only when it opens, and a live log may end after its last read.) Only lines
 * whose whole effect is on the board are applied here; a line that needs the running app (a
 * run on arrival, a card to file and maybe start, a window, a death read off its pane) stops
 * its log, and the next opening of the project applies it and everything after it.
 */

import type { Task } from "../../../store/board-types";
import { last_session_id } from "../../../store/events/hooks";
import type { EventLine } from "../../../store/events/lines";
import { list_logs, read_new_events } from "../../../store/events/logs";
import { is_object, type JsonObject } from "../../../store/json";
import type { Project } from "../../../store/projects";
import { patched, session_key } from "../board-edits";
import type { BoardAccess } from "../core/board-access";
import type { BoardState } from "../core/board-state";
import type { LogReading } from "../core/stores";
import { arrival_action } from "../moves/move-card";
import { completed_fields, moves_on_completion, replied_fields } from "./card-events";

export interface CardFacts {
  /** The project runs an action on a card's arrival in Review. */
  review_runs: boolean;
  /** The person has the card open. */
  seen: boolean;
}

/** How a card's log ends up: the card with the lines applied, up to the first that must wait for the app. */
export function caught_up_card(card: Task, lines: readonly EventLine[], total: number, facts: CardFacts): Task {
  // Lines a live read applied meanwhile are not applied again.
  const counted = card.consumedEvents ?? 0;
  let now = card;
  let consumed = Math.max(total, counted);
  const applied: EventLine[] = [];
  for (const line of lines) {
    if (line.n < counted) continue;
    const at = typeof line.at === "number" ? line.at : 0;
    const next = is_object(line.varnok) ? after_event(now, line.varnok, at, facts) : now;
    if (!next) {
      consumed = line.n;
      break;
    }
    now = next;
    applied.push(line);
  }
  if (applied.length === 0) return consumed === counted ? card : patched(card, { consumedEvents: consumed });
  const session_id = last_session_id(applied);
  const last = applied[applied.length - 1];
  const last_at = new Date((typeof last.at === "number" ? last.at : 0) * 1000).toISOString();
  const later = now.lastActedAt === undefined || last_at > now.lastActedAt;
  return patched(now, {
    consumedEvents: consumed,
    ...(session_id !== undefined ? { [session_key(now)]: session_id } : {}),
    ...(later ? { lastActor: "agent" as const, lastActedAt: last_at } : {}),
  });
}

/** The card after one program event, or none when the event needs the running app. */
function after_event(card: Task, event: JsonObject, at: number, facts: CardFacts): Task | undefined {
  switch (event.type) {
    case "complete":
      if (card.column === "done") return card;
      // Elsewhere the opening says why the card stayed; Review's arrival run starts only in the running app.
      if (!moves_on_completion(card) || facts.review_runs) return undefined;
      return patched(card, completed_fields(at, facts.seen));
    case "reply":
      return patched(card, replied_fields(card, at, event));
    case "create":
    case "comment":
    case "window":
    case "fields":
    case "died":
      return undefined;
    default:
      return card;
  }
}

/** Every project's card logs applied as far as the board alone can take them; the open project's after its live reads end. */
export async function catch_up_before_exit(b: BoardAccess & BoardState & LogReading): Promise<void> {
  await b.log_handlers_idle();
  await b.events.idle();
  // A project whose board or logs cannot be read keeps its lines for its next opening; the others go on.
  for (const project of b.snapshot().projects) await catch_up_project(b, project).catch(() => undefined);
}

async function catch_up_project(b: BoardAccess & BoardState, project: Project): Promise<void> {
  const board = await b.board_of(project.id);
  const news = new Map<string, { lines: EventLine[]; total: number }>();
  const listed = await list_logs(b.root, project.id);
  for (const card of board.tasks) {
    const read = await read_new_events(b.root, { project: project.id, card: card.id }, card.consumedEvents ?? 0, listed);
    if (read) news.set(card.id, read);
  }
  if (news.size === 0) return;
  const review_runs = arrival_action(project, "review") !== undefined;
  const open = b.session_of(project.id) ? b.snapshot().selected : undefined;
  await b.change_board(project.id, (latest) => ({
    ...latest,
    tasks: latest.tasks.map((card) => {
      const read = news.get(card.id);
      return read ? caught_up_card(card, read.lines, read.total, { review_runs, seen: open === card.id }) : card;
    }),
  }));
}
