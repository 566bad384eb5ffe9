import { failure_text } from "../../../bridge/transport";

/**
 * The one chain on which every operation an event-log line sets off runs, one after
 * another, across all logs. A failed operation is reported and answers false; it does not
 * break the chain for the ones behind it.
 */
export class EventChain {
  private tail: Promise<unknown> = Promise.resolve();

  run(operation: () => Promise<void>, report: (error_text: string) => void): Promise<boolean> {
    const step = this.tail.then(async () => {
      try {
        await operation();
        return true;
      } catch (error) {
        report(failure_text(error));
        return false;
      }
    });
    this.tail = step;
    return step;
  }

  /** Resolves once every operation queued so far has ended. */
  idle(): Promise<void> {
    return this.tail.then(() => undefined);
  }
}
