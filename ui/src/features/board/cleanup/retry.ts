import { failure_text } from "../../../bridge/transport";
import type { Task } from "../../../store/board-types";
import type { BoardAccess } from "../core/board-access";
import type { WithChrome } from "../core/board-chrome";
import type { MergeQueue } from "../core/queues";
import type { WithLive } from "../core/stores";
import { done_cleanup } from "../moves/done";

/** "Retry cleanup" on a Done card, and the merge retry of a card the queue stopped at. */
export async function retry_card(b: BoardAccess & WithChrome & WithLive & MergeQueue, card: Task): Promise<void> {
  b.chrome.clear_card_errors(card.id);
  const session = b.open_session();
  if (!session) return;
  try {
    if (card.column === "done") await done_cleanup(b, session, card.id, false);
    else if (b.merge_queue_running()) b.chrome.report_error("The merge queue is already running.");
    else await b.run_merge_queue();
  } catch (error) {
    b.chrome.report_error(`Could not retry: ${failure_text(error)}`, card.id);
  }
}
