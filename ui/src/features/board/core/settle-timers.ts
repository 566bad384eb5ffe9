/** The pending settle of each card whose resumed session reported its start. */
export class SettleTimers {
  private readonly timers = new Map<string, ReturnType<typeof setTimeout>>();

  /** Runs the settle after the delay, in place of one still pending for the card. */
  start(card_id: string, settle: () => void, delay_ms: number): void {
    this.cancel(card_id);
    this.timers.set(
      card_id,
      setTimeout(() => {
        this.timers.delete(card_id);
        settle();
      }, delay_ms),
    );
  }

  cancel(card_id: string): void {
    const timer = this.timers.get(card_id);
    if (timer !== undefined) clearTimeout(timer);
    this.timers.delete(card_id);
  }

  cancel_all(): void {
    for (const card_id of [...this.timers.keys()]) this.cancel(card_id);
  }
}

export interface WithSettleTimers {
  readonly settle_timers: SettleTimers;
}
