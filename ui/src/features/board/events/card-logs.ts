/** Reading each card's log live while its agent's session is alive or a run's window runs, applying every line once. */

import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import { unusable_time, type EventLine } from "../../../store/events/lines";
import { tail_events } from "../../../store/events/tail";
import { is_live_session_hook } from "../../../store/events/hooks";
import { is_object, type JsonObject } from "../../../store/json";
import { find_card } from "../board-edits";
import { set_session_id } from "../card-primitives";
import type { BoardAccess } from "../core/board-access";
import type { ProjectSession } from "../core/project-session";
import type { WithLive } from "../core/stores";
import { apply_hook_line, type HookApplying } from "../live/apply-hook-line";
import { handle_card_event, type CardEventHandling } from "./card-events";
import { skipped_line_text } from "./refused-line";

/** What reading a card's log uses of the board. */
export type CardLogReading = CardEventHandling & HookApplying;

/**
 * A hook line of a card whose agent's session is not alive (its log is read for a run's window)
 * changes no live state: as when the log is caught up, it only gives the session id.
 */
async function take_session_id(b: BoardAccess, session: ProjectSession, card_id: string, _at: number, hook: JsonObject): Promise<boolean> {
  if (is_live_session_hook(hook)) await set_session_id(b, session.id, card_id, hook.session_id as string);
  return true;
}

/**
 * Applies new lines of a card's log in order and stores how far it got. Answers the line
 * number to resume at when an operation failed, false when the project is no longer open
 * (nothing applied), or nothing when every line was applied.
 */
export async function apply_card_lines(
  b: CardLogReading,
  session: ProjectSession,
  card_id: string,
  lines: readonly EventLine[],
  total: number,
): Promise<number | false | undefined> {
  if (session.disposed) return false;
  const apply_hook = b.live.record(session.id, card_id).session ? apply_hook_line : take_session_id;
  // Lines a catch-up applied meanwhile are not applied again.
  const counted = find_card(session.board, card_id)?.consumedEvents ?? 0;
  let stop: number | undefined;
  let last_at: number | undefined;
  for (const line of lines) {
    if (session.disposed) {
      stop = line.n;
      break;
    }
    if (line.n < counted) continue;
    const bad_time = unusable_time(line);
    if (bad_time) {
      // Reading it again cannot change it: reported, and counted as read.
      b.chrome.report_error(skipped_line_text("this card's log", bad_time), card_id);
      continue;
    }
    const at = typeof line.at === "number" ? line.at : 0;
    let applied = true;
    if (is_object(line.varnok)) applied = await handle_card_event(b, session, card_id, at, line.varnok);
    else if (is_object(line.hook)) applied = await apply_hook(b, session, card_id, at, line.hook);
    if (!applied) {
      stop = line.n;
      break;
    }
    last_at = at;
  }
  const agent_stamp = last_at === undefined ? {} : { lastActor: "agent" as const, lastActedAt: new Date(last_at * 1000).toISOString() };
  await b.patch_card_in(session.id, card_id, { consumedEvents: Math.max(stop ?? total, counted), ...agent_stamp });
  return stop;
}

/**
 * One follower per live card, started from the card's stored count. A
 * card whose follower stops and starts again waits for the old follower's handler to end,
 * so no line is applied twice.
 */
export class CardLogFollowers {
  private readonly stops = new Map<string, () => void>();
  private readonly running = new Map<string, Promise<unknown>>();

  constructor(
    private readonly b: CardLogReading,
    private readonly session: ProjectSession,
  ) {}

  /** Follows exactly the logs of these cards. */
  follow(cards: ReadonlySet<string>): void {
    for (const [card, stop] of [...this.stops]) {
      if (cards.has(card)) continue;
      stop();
      this.stops.delete(card);
    }
    for (const card of cards) if (!this.stops.has(card)) this.start(card);
  }

  stop_all(): void {
    this.follow(new Set());
  }

  private start(card_id: string): void {
    let stopped = false;
    let stop_tail: (() => void) | undefined;
    this.stops.set(card_id, () => {
      stopped = true;
      stop_tail?.();
    });
    const previous = this.running.get(card_id) ?? Promise.resolve();
    void previous.then(async () => {
      const card = find_card(this.session.board, card_id);
      if (stopped || !card) return;
      const handler = (lines: EventLine[], total: number) => {
        if (stopped) return false;
        const run = apply_card_lines(this.b, this.session, card_id, lines, total);
        this.running.set(card_id, run.catch(() => undefined));
        this.b.track_log_handler(run);
        return run;
      };
      try {
        const stop = await tail_events(this.b.root, { project: this.session.id, log: card_id }, handler, {
          start_count: card.consumedEvents ?? 0,
          report_problem: (text) => this.b.chrome.report_error(text, card_id),
        });
        if (stopped) stop();
        else stop_tail = stop;
      } catch (error) {
        this.b.chrome.report_error(`Could not read the agent's log: ${failure_text(error)}`, card_id);
      }
    });
  }
}

/** Whether a run of the card still holds its command window's pane: that window's end lands in the card's log. */
function runs_a_window(card: Task): boolean {
  return Object.values(card.ranByAction ?? {}).some((records) => Object.values(records).some((record) => record.pane !== undefined));
}

/** Cards of the open project whose agent session is alive, or whose run's window has yet to end. */
function live_cards(b: WithLive, session: ProjectSession): Set<string> {
  const records = b.live.project(session.id);
  return new Set(session.board.tasks.filter((card) => records[card.id]?.session || runs_a_window(card)).map((card) => card.id));
}

/** Follows the logs of the open project's live cards, as that set changes, until the project is left. */
export function read_card_logs(b: CardLogReading, session: ProjectSession): void {
  const followers = new CardLogFollowers(b, session);
  let following = "";
  const sync = () => {
    if (session.disposed) return;
    const cards = live_cards(b, session);
    const key = [...cards].sort().join(" ");
    if (key === following) return;
    following = key;
    followers.follow(cards);
  };
  session.own(b.live.subscribe(sync));
  session.own(b.subscribe(sync));
  session.own(() => followers.stop_all());
  sync();
}
