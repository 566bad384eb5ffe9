/** Changes to a card's queue of messages, built from the queue as the board holds it now. */

/**
 * The queue after a send: the texts the send took are a prefix of the queue (messages queued
 * meanwhile come after them), less those removed during the send, which were taken out of
 * `sent` too. That prefix goes, matched text by text; the rest stays.
 */
export function without_sent(queue: readonly string[], sent: readonly string[]): string[] {
  let matched = 0;
  while (matched < sent.length && matched < queue.length && queue[matched] === sent[matched]) matched++;
  return queue.slice(matched);
}

/** The queue without its entry at `index`. */
export function without_entry(queue: readonly string[], index: number): string[] {
  return queue.filter((_, i) => i !== index);
}
