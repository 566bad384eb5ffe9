/**
 * The sends of queued messages under way, one per card at a time, each with the texts it took
 * that are still on the card's queue.
 */
export class Outbox {
  private readonly taken = new Map<string, string[]>();

  is_sending(card_id: string): boolean {
    return this.taken.has(card_id);
  }

  begin(card_id: string, texts: readonly string[]): void {
    this.taken.set(card_id, [...texts]);
  }

  /** The texts the card's send took, as far as they are still queued. */
  taken_texts(card_id: string): readonly string[] {
    return this.taken.get(card_id) ?? [];
  }

  /** The queue's text at that index was removed: the send under way no longer counts it as taken. */
  drop(card_id: string, index: number): void {
    const texts = this.taken.get(card_id);
    if (texts && index < texts.length) texts.splice(index, 1);
  }

  end(card_id: string): void {
    this.taken.delete(card_id);
  }
}

export interface WithOutbox {
  readonly outbox: Outbox;
}
