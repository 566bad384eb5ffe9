/**
 * The base drift already worked out, by repo, card-branch commit and base commit: the drift
 * of two commits never changes, so a refresh whose branches did not move asks git nothing
 * about them. What a refresh did not ask about is dropped when it ends, and the whole cache
 * when the project is closed.
 */

export interface BaseDrift {
  behind: number;
  conflicts: boolean;
}

export class DriftCache {
  private kept = new Map<string, BaseDrift>();
  private asked = new Map<string, BaseDrift>();

  lookup(dir: string, branch_tip: string, base_tip: string): BaseDrift | undefined {
    const key = drift_key(dir, branch_tip, base_tip);
    const drift = this.asked.get(key) ?? this.kept.get(key);
    if (drift) this.asked.set(key, drift);
    return drift;
  }

  store(dir: string, branch_tip: string, base_tip: string, drift: BaseDrift): void {
    this.asked.set(drift_key(dir, branch_tip, base_tip), drift);
  }

  /** A refresh ended: only what it asked about is kept. */
  settle(): void {
    this.kept = this.asked;
    this.asked = new Map();
  }

  clear(): void {
    this.kept = new Map();
    this.asked = new Map();
  }
}

function drift_key(dir: string, branch_tip: string, base_tip: string): string {
  return `${dir}\0${branch_tip}\0${base_tip}`;
}
