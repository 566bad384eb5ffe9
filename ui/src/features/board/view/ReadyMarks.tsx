import { createContext, useContext, useRef } from "react";
import { same_marks, type QueueMark } from "./tile-lines";

/** The Ready column's numbers and waits, and whether a slot is free, as the tiles read them. */
export interface ReadyMarks {
  marks: ReadonlyMap<string, QueueMark>;
  slots_free: boolean;
}

/**
 * Handed down apart from the tiles' props: a drop at the top of Ready renumbers every card below
 * it, and only each tile's head, not the whole tile, is drawn again for that.
 */
export const ReadyMarksContext = createContext<ReadyMarks>({ marks: new Map(), slots_free: true });

export function useReadyMarks(): ReadyMarks {
  return useContext(ReadyMarksContext);
}

/**
 * The marks as last handed out while they say the same: the marks are worked out afresh on every
 * board change, and a new map would draw every Ready tile's head again.
 */
export function useSteadyMarks(marks: ReadonlyMap<string, QueueMark>): ReadonlyMap<string, QueueMark> {
  const kept = useRef(marks);
  if (!same_marks(kept.current, marks)) kept.current = marks;
  return kept.current;
}
