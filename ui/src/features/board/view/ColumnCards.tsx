import { memo, type ReactNode } from "react";
import type { Task } from "../../../store/board-types";
import type { Action } from "../../../store/projects";
import type { ProjectLive } from "../live/live-store";
import { card_needs, is_untrusted, shown_sub } from "../live/needs";
import { CardTile, type CardTileProps, type TileSlots } from "./CardTile";
import type { TileRun } from "./tile-window";

/** The tiles' handlers, the same from one drawing to the next. */
export type TileHandlers = Pick<CardTileProps, "on_click" | "on_key" | "on_focus" | "on_drag_start" | "on_drag_end" | "on_double_click">;

export interface ColumnCardsProps {
  cards: readonly Task[];
  /** Which tiles are mounted, and the spacers that stand for the others. */
  runs: readonly TileRun[];
  live: ProjectLive;
  /** Card id → the action running on it. */
  running: Readonly<Record<string, string>>;
  trusted: ReadonlySet<string> | undefined;
  first_repo_path: string | undefined;
  several_repos: boolean;
  custom_column: boolean;
  actions: readonly Action[];
  selected: string | undefined;
  rest: readonly string[];
  /** The cards left bright while cables are drawn; none while every card is. */
  lit: ReadonlySet<string> | undefined;
  /** Each of these ids is given only when the card is in this column. */
  dragging: string | undefined;
  press_again: string | undefined;
  tabbable: string | undefined;
  folded: boolean;
  slots: TileSlots;
  handlers: TileHandlers;
}

/**
 * One column's tiles near the screen, and spacers for the others. Drawn again only when something
 * of this column changed: a drag that starts in Backlog, or a selection there, leaves a long Ready
 * column as it was.
 */
export const ColumnCards = memo(function ColumnCards(p: ColumnCardsProps) {
  const drawn: ReactNode[] = [];
  // A spacer is keyed by the card above it, so one that only grows or shrinks stays the same element.
  let above = "top";
  for (const run of p.runs) {
    if ("space" in run) {
      drawn.push(<div key={`below-${above}`} className="tile-spacer" style={{ height: run.space }} aria-hidden />);
      continue;
    }
    for (const card of p.cards.slice(run.from, run.to)) drawn.push(tile(card, p));
    above = p.cards[run.to - 1].id;
  }
  return drawn;
});

function tile(card: Task, p: ColumnCardsProps): ReactNode {
  const record = p.live[card.id];
  const action = p.running[card.id];
  const untrusted = is_untrusted(card, record, p.first_repo_path, p.trusted);
  const needs = card_needs(card, {
    session: Boolean(record?.session),
    sub: record?.session ? shown_sub(record) : undefined,
    acting: Boolean(action || record?.committing || record?.rebasing || record?.merging),
    untrusted,
    actions: p.actions,
    running: action ? [action] : [],
    ahead: Boolean(record?.ahead),
  });
  return (
    <CardTile
      key={card.id}
      card={card}
      live={record}
      several_repos={p.several_repos}
      custom_column={p.custom_column}
      actions={p.actions}
      action={action}
      needs={needs}
      untrusted={untrusted}
      running={Boolean(action)}
      selected={p.selected === card.id}
      rest={p.rest.includes(card.id)}
      dim={p.lit !== undefined && !p.lit.has(card.id)}
      dragging={p.dragging === card.id}
      press_again={p.press_again === card.id}
      collapsed={p.folded}
      tabbable={p.tabbable === card.id}
      slots={p.slots}
      {...p.handlers}
    />
  );
}
