/** Cards whose start is under way; a second start of one of them does nothing. */
export class CardStarts {
  private readonly cards = new Set<string>();

  /** Marks the card's start as under way; false when one is already. */
  begin(card_id: string): boolean {
    if (this.cards.has(card_id)) return false;
    this.cards.add(card_id);
    return true;
  }

  end(card_id: string): void {
    this.cards.delete(card_id);
  }
}

export interface WithCardStarts {
  readonly cards_starting: CardStarts;
}
