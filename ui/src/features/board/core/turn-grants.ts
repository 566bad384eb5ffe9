/**
 * Cards whose prompt-action turn has just ended and whose log is being caught up: their
 * "window" and "fields" lines still count as the turn's.
 */
export class TurnGrants {
  private readonly cards = new Set<string>();

  grant(card_id: string): void {
    this.cards.add(card_id);
  }

  revoke(card_id: string): void {
    this.cards.delete(card_id);
  }

  holds(card_id: string): boolean {
    return this.cards.has(card_id);
  }
}

export interface WithTurnGrants {
  readonly turn_grants: TurnGrants;
}
