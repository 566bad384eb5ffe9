/** What a run writes to as it goes, and the step lines with their times. */

export interface RunLog {
  /** Appends one line to the run's log. */
  say(line: string): void;
  /** Registers the function that stops the run (only a prompt turn on a card has one). */
  hold?(stop: () => void): void;
}

/** A log for a run nobody watches. */
export const SILENT: RunLog = { say: () => undefined };

/** A log whose lines carry the repo's name first (a run over several repos). */
export function repo_log(log: RunLog, repo: string, several: boolean): RunLog {
  if (!several) return log;
  return { say: (line) => log.say(`${repo}: ${line}`), ...(log.hold ? { hold: log.hold } : {}) };
}

/** Awaits the step, then says the label with the seconds it took ("fetch origin · 0.4s"); a step that throws says nothing. */
export async function timed_step<T>(say: (line: string) => void, label: string, step: () => Promise<T>): Promise<T> {
  const started = performance.now();
  const result = await step();
  say(`${label} · ${((performance.now() - started) / 1000).toFixed(1)}s`);
  return result;
}
