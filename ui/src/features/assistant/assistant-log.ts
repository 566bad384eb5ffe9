/**
 * Following the open project's assistant log: filed cards, "show" requests, asks, review
 * comments for a card, proposals (some applied by themselves) and their answers. A batch
 * that fails part-way consumes the lines handled before the failing one.
 */

import { failure_text } from "../../bridge/transport";
import { program_event, unusable_time, type EventLine } from "../../store/events/lines";
import { read_log } from "../../store/events/logs";
import type { JsonObject } from "../../store/json";
import { ASSISTANT_LOG } from "../../store/paths";
import { file_created_card, handle_card_event, RefusedLine, select_card, skipped_line_text, type ProjectSession } from "../board";
import type { AssistantController } from "./assistant-controller";
import { arg_text, proposal_of, type Proposal } from "./proposal";
import { answer_of } from "./proposal-log";
import { auto_eligible, refusal_message } from "./proposal-rules";

/** Whether the project's conversation earned the move exemption; it is spent either way. */
export function take_exemption(a: AssistantController, project_id: string): boolean {
  const conversation = a.sessions.existing(project_id);
  if (!conversation) return false;
  const earned = conversation.exempt === "move";
  conversation.exempt = undefined;
  return earned;
}

/** Which automatic rule applies the proposal: "asked" (the move the person asked for), "auto", or none. */
function automatic_rule(a: AssistantController, session: ProjectSession, proposal: Proposal): "asked" | "auto" | undefined {
  const exempt = take_exemption(a, session.id);
  if (exempt && proposal.tool === "move_task" && arg_text(proposal.args, "column") !== "done") return "asked";
  const turn_ran = a.sessions.existing(session.id)?.turnRan ?? false;
  if (session.board.assistant?.auto === true && auto_eligible(proposal) && turn_ran) return "auto";
  return undefined;
}

async function handle_proposal(a: AssistantController, session: ProjectSession, event: JsonObject): Promise<void> {
  const proposal = proposal_of(event);
  if (!proposal || !a.tracker.add(proposal)) return;
  // Every proposal spends the exemption, also one refused for its arguments.
  const rule = automatic_rule(a, session, proposal);
  const refusal = a.refusal(proposal);
  if (refusal) a.refuse_by_itself(proposal, refusal);
  else if (rule) a.apply_by_itself(proposal, rule === "auto");
}

async function handle_answer(a: AssistantController, event: JsonObject): Promise<void> {
  const answer = answer_of(event);
  if (!answer) return;
  a.answer_read(answer.proposal);
  const closing = a.tracker.close(answer);
  if (closing.kind !== "closed" || answer.by !== "remote") return;
  if (answer.ok) {
    await a.apply_confirmed(closing.proposal);
    return;
  }
  const conversation = a.conversation();
  if (conversation) void a.sessions.send_to_assistant(conversation, refusal_message(closing.proposal.tool, answer.note ?? ""));
}

async function handle_line(a: AssistantController, session: ProjectSession, line: EventLine): Promise<void> {
  const event = line.varnok;
  if (!event || typeof event !== "object" || Array.isArray(event)) return;
  const payload = event as JsonObject;
  const bad_time = unusable_time(line);
  if (bad_time) throw new RefusedLine(skipped_line_text("the assistant's log", bad_time));
  const at = typeof line.at === "number" ? line.at : Math.floor(Date.now() / 1000);
  switch (payload.type) {
    case "create":
      await file_created_card(a.b, session, payload, at, "assistant");
      return;
    case "show": {
      const id = typeof payload.id === "string" ? payload.id : "";
      if (session.board.tasks.some((card) => card.id === id)) await select_card(a.b, id);
      return;
    }
    case "ask":
      if (typeof payload.id === "string" && typeof payload.text === "string") a.add_ask({ id: payload.id, text: payload.text });
      return;
    case "comment":
      if (typeof payload.task === "string" && payload.task !== "") {
        if (!(await handle_card_event(a.b, session, payload.task, at, payload))) throw new Error(`the comment for ${payload.task} was not filed`);
      }
      return;
    case "propose":
      return handle_proposal(a, session, payload);
    case "answer":
      return handle_answer(a, payload);
  }
}

/** Handles new lines in log order; answers how many lines of the log are consumed, or false for none. */
export async function apply_assistant_lines(a: AssistantController, session: ProjectSession, lines: readonly EventLine[], total: number): Promise<number | false> {
  if (session.disposed || a.b.open_session() !== session) return false;
  let consumed = total;
  for (const line of lines) {
    try {
      await handle_line(a, session, line);
    } catch (error) {
      if (error instanceof RefusedLine) {
        // Reading it again cannot change it: reported, and counted as read.
        a.chrome.report_error(error.message);
      } else {
        a.chrome.report_error(`Could not apply the assistant's log: ${failure_text(error)}`);
        consumed = line.n;
        break;
      }
    }
    a.events.push(program_event(line));
  }
  a.refresh_open();
  if (consumed !== (session.board.assistant?.consumedEvents ?? 0)) {
    await a.b.change_board(session.id, (board) => ({ ...board, assistant: { ...board.assistant, consumedEvents: consumed } }));
  }
  a.set({ behind: Math.max(total - consumed, 0) });
  return consumed;
}

/**
 * Reads the log (or takes its events as they were when the project was last left, when the log
 * did not change since), then tails it from the board's consumed count until the project is left;
 * its watch stays while the project has a tab.
 */
export async function follow_assistant_log(a: AssistantController, session: ProjectSession): Promise<void> {
  const log = { project: session.id, log: ASSISTANT_LOG };
  const consumed = session.board.assistant?.consumedEvents ?? 0;
  const kept = await a.b.store.kept_logs.take_noted<KeptEvents>(log);
  const events = kept?.consumed === consumed ? kept.events : (await read_log(a.b.root, log)).slice(0, consumed).map(program_event);
  // Lines past the consumed count join the cache as the tail hands them over.
  a.reset_for(session.id, events, consumed);
  const stop = await a.b.store.kept_logs.follow(
    log,
    (lines, total) => {
      const run = apply_assistant_lines(a, session, lines, total);
      a.b.track_log_handler(run);
      return run;
    },
    {
      start_count: consumed,
      report_problem: (text) => a.chrome.report_error(text),
      observe_count: (total) => {
        if (a.b.open_session() === session) a.set({ behind: Math.max(total - (session.board.assistant?.consumedEvents ?? 0), 0) });
      },
    },
  );
  session.own(() => {
    stop();
    if (a.b.open_session() === session) a.b.store.kept_logs.note(log, { events: a.events, consumed: session.board.assistant?.consumedEvents ?? 0 });
  });
}

/** The events of a project's assistant log as the window held them when it left the project. */
interface KeptEvents {
  events: JsonObject[];
  consumed: number;
}
