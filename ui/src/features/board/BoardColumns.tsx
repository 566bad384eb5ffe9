import type { Board } from "../../store/board-types";
import type { Project } from "../../store/projects";
import { board_columns, column_label } from "./columns";
import type { ProjectLive } from "./live/live-store";
import { development_order } from "./placement";

interface Props {
  project: Project;
  board: Board;
  live: ProjectLive;
  selected: string | undefined;
  select: (card_id: string) => void;
}

/** The board's columns in order, each with its cards. */
export function BoardColumns({ project, board, live, selected, select }: Props) {
  const custom = project.columns ?? [];
  return (
    <div className="board-columns">
      {board_columns(custom, board.tasks).map((column) => {
        const in_column = board.tasks.filter((card) => card.column === column && !card.archivedAt);
        const cards = column === "development" ? development_order(in_column, live) : in_column;
        return (
          <section className="column" key={column} data-column={column}>
            <header className="column-head">
              <span className="column-label">{column_label(column, custom)}</span>
              <span className="column-count">{cards.length}</span>
            </header>
            {cards.map((card) => (
              <article
                key={card.id}
                className={`card${card.id === selected ? " on" : ""}`}
                data-card={card.id}
                onClick={() => select(card.id)}
              >
                <div className="card-title">{card.title}</div>
                {live[card.id]?.sub && <div className="card-sub">{live[card.id].sub}</div>}
              </article>
            ))}
          </section>
        );
      })}
    </div>
  );
}
