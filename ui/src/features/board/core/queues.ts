/** What operations ask of the board's queues: the start queue, the merge queue and the staleness refresh. */

/** Ready cards started, in order, while the cap leaves a slot; one pass at a time. */
export interface StartQueue {
  /** Whether another agent may start now. */
  slots_free(): boolean;
  /** Asks for a pass; settles when the queue is idle again. */
  run_start_queue(): Promise<void>;
  /** Asks for a pass without waiting for it; a failure of the pass itself is shown. */
  serve_start_queue(): void;
  /** Resolves once the queue is idle, without asking for a pass. */
  start_queue_idle(): Promise<void>;
}

/** The cap on running agents. */
export interface StartCap {
  readonly cap: number;
  set_cap(cap: number): void;
}

/** The open project's Approved cards landed one after another. */
export interface MergeQueue {
  merge_queue_running(): boolean;
  /** Lands the open project's Approved cards; returns at once while a run is going. */
  run_merge_queue(): Promise<void>;
}

/** What the merge queue's own run shows: that it is landing cards. */
export interface MergeQueueRun {
  set_merge_queue_running(running: boolean): void;
}

/** The staleness of the open project's Approved cards, read again one refresh at a time. */
export interface StalenessRefresh {
  /** Asks for a refresh; one asked while one runs makes it run once more. Settles when it is idle again. */
  run_staleness_refresh(): Promise<void>;
  /** A refresh found that something holding an Approved card back went away: the merge queue should run. */
  queue_wanted: boolean;
}
