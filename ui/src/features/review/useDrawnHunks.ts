import { useEffect, useState } from "react";
import type { DiffHunk } from "./diff-records";
import { change_count, first_changes } from "./drawn-hunks";
import { CHANGES_PER_STEP } from "./limits";

/** The part of the hunks drawn so far: the first step at once, twice as many after each painted frame. */
export function useDrawnHunks(hunks: DiffHunk[]): DiffHunk[] {
  const total = change_count(hunks);
  const [count, set_count] = useState(CHANGES_PER_STEP);
  useEffect(() => set_count(CHANGES_PER_STEP), [hunks]);
  useEffect(() => {
    if (count >= total) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => (timer = setTimeout(() => set_count((now) => now * 2))));
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [count, total]);
  return count >= total ? hunks : first_changes(hunks, count);
}
