import { X } from "lucide-react";
import { CardBadge } from "../../ui/CardBadge";
import type { ErrorList } from "./error-lines";

interface Props {
  errors: ErrorList;
  /** Whether the card is on the open board (its badge selects it then). */
  on_board: (card_id: string) => boolean;
  select: (card_id: string) => void;
  dismiss: (id: number) => void;
  dismiss_all: () => void;
}

/** What went wrong, one line per failure, oldest first. */
export function ErrorStrip({ errors, on_board, select, dismiss, dismiss_all }: Props) {
  if (errors.lines.length === 0) return null;
  return (
    <section className="error">
      <div className="error-lines">
        {errors.lines.map((line) => (
          <div className="error-line" key={line.id}>
            {line.card !== undefined && (
              <CardBadge
                text={line.card}
                disabled={line.task === undefined || !on_board(line.task)}
                open={() => line.task !== undefined && select(line.task)}
              />
            )}
            <pre>{line.text}</pre>
            <button className="dismiss" title="Dismiss" onClick={() => dismiss(line.id)}>
              <X size={14} />
            </button>
          </div>
        ))}
      </div>
      {errors.lines.length >= 2 && (
        <div className="error-all">
          <button onClick={dismiss_all}>Dismiss all</button>
        </div>
      )}
    </section>
  );
}
