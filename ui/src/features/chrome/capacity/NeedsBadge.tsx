import type { Needs } from "../../board";

/** What a card needs from the person, as a badge: the word with a dot. */
export function NeedsBadge({ needs }: { needs: Needs | undefined }) {
  if (needs === undefined) return null;
  return (
    <span className={`needs ${needs}`}>
      <span className="dot" />
      {needs}
    </span>
  );
}
