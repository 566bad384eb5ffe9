import { versions } from "../../../../src/backend/prerequisites";
import type { BoardChrome, DoneRefusal, NeedNotice } from "../../../../src/features/board/core/board-chrome";
import { blocking_problems, problems_from, problems_text } from "../../../../src/features/settings/prerequisites";
import type { AgentKind, Task } from "../../../../src/store/board-types";

/**
 * The window around the board, keeping what the board told it. Prerequisites are checked
 * from the session host's `versions` answer, as the window does.
 */
export class RecordingChrome implements BoardChrome {
  errors: { text: string; card?: string }[] = [];
  cleared: string[] = [];
  toasts: { action: string; reply: string }[] = [];
  refusal: DoneRefusal | undefined;
  needs: { need: NeedNotice; card: string }[] = [];

  report_error(text: string, card?: string): void {
    this.errors.push(card === undefined ? { text } : { text, card });
  }

  clear_card_errors(card: string): void {
    this.cleared.push(card);
    this.errors = this.errors.filter((line) => line.card !== card);
  }

  add_toast(action: string, reply: string): void {
    this.toasts.push({ action, reply });
  }

  set_done_refusal(refusal: DoneRefusal | undefined): void {
    this.refusal = refusal;
  }

  notify_need(need: NeedNotice, _at: number, _project: unknown, card: Task): void {
    this.needs.push({ need, card: card.id });
  }

  async start_refusal(agent: AgentKind | undefined): Promise<string | undefined> {
    const facts = { identity: undefined, onboarding_done: true, owns_agents: true };
    const blocking = blocking_problems(problems_from(await versions(false, true), agent, facts).problems);
    return blocking.length > 0 ? problems_text(blocking) : undefined;
  }

  preferred_agent(): AgentKind {
    return "claude";
  }

  clear_transient_view(): void {
    this.errors = [];
    this.toasts = [];
  }

  /** The texts of the error lines, for one card or for none. */
  lines(card?: string): string[] {
    return this.errors.filter((line) => line.card === card).map((line) => line.text);
  }
}
