/** What the board asks of a card's agent. Both end on the same sentence: the board, not the agent, moves the card on. */

const PICKS_UP =
  "Do not signal that the task is complete: this card is past Development, and Varnok picks up from the end of this turn.";

export const COMMIT_REQUEST =
  "This task is approved and about to be merged, but some of your work is not committed. Commit everything that belongs to this task, with a message that describes the change. Do not push, and do not merge. If something is in the way, say so instead of forcing it. " +
  PICKS_UP;

/** `onto` names the base's commit and the base ("<commit> (<base> as it is now)"); `report` is git's account of the conflict. */
export function rebase_request(onto: string, report: string): string {
  return (
    `This branch no longer rebases cleanly onto ${onto}:\n\n${report}\n\n` +
    `Rebase onto ${onto} and resolve the conflicts, keeping what your change was meant to do. Do not force-push and do not merge. If you cannot resolve it, say why and stop. ` +
    PICKS_UP
  );
}
