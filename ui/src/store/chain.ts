/**
 * Runs steps one at a time, in the order they were queued. A step starts when every
 * earlier step has finished, whether it succeeded or failed; each caller sees only its
 * own step's result.
 */
export class WriteChain {
  private tail: Promise<unknown> = Promise.resolve();

  run<T>(step: () => Promise<T>): Promise<T> {
    const result = this.tail.then(step, step);
    this.tail = result.catch(() => undefined);
    return result;
  }
}
