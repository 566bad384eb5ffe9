import type { Task } from "../../../store/board-types";
import type { LiveTaskState } from "../live/live-record";
import { stale_notes } from "./merge-elements";

/** How the card's bases moved on, what it waits for, and whether it still rebases cleanly. */
export function StaleNotes({ card, live }: { card: Task; live: LiveTaskState }) {
  const { notes, stale } = stale_notes(card, live);
  if (notes.length === 0) return null;
  return (
    <div className="stale-notes">
      {stale && <span className="stale-flag">Stale · conflicts</span>}
      {notes.map((note) => (
        <p key={note} className="stale-note">
          {note}
        </p>
      ))}
    </div>
  );
}
