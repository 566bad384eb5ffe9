import { MessageSquare } from "lucide-react";
import { memo, useMemo, useRef, type DragEvent, type FocusEvent, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import type { Task } from "../../../store/board-types";
import { compact_count, new_tokens, usage_breakdown } from "../../transcript";
import type { LiveTaskState } from "../live/live-record";
import type { Needs } from "../live/needs";
import type { Action } from "../../../store/projects";
import { useReadyMarks } from "./ReadyMarks";
import { run_chips, type RunChip } from "./run-chips";
import {
  card_state_word,
  clock_holds_for,
  clock_text,
  has_state_line,
  state_detail,
  state_pulses,
  waits_badge,
  who_line,
  type QueueMark,
} from "./tile-lines";
import { tile_key } from "./tile-sizes";
import { useTicking } from "./useTicking";
import { useTileSize } from "./useTileSize";

/** Places in a tile that the merge and landing parts of the board fill; each draws nothing by default. */
export interface TileSlots {
  /** Beside the title: the toggle of the card's merge rows. */
  merge_toggle?: (card: Task) => ReactNode;
  /** Under the waits: the landed and pushed flags, or the merge rows while open. */
  merge_flags?: (card: Task) => ReactNode;
  /** The flag of a Done cleanup that did not finish, with its text. */
  cleanup_flag?: (card: Task) => ReactNode;
  /** The merge and staleness notes. */
  stale_notes?: (card: Task) => ReactNode;
  /** The recovery buttons; clicks on them do not select the card. */
  recovery?: (card: Task) => ReactNode;
}

export interface CardTileProps {
  card: Task;
  live: LiveTaskState | undefined;
  several_repos: boolean;
  custom_column: boolean;
  actions: readonly Action[];
  /** The action running on the card now. */
  action: string | undefined;
  needs: Needs | undefined;
  untrusted: boolean;
  running: boolean;
  selected: boolean;
  rest: boolean;
  dim: boolean;
  dragging: boolean;
  press_again: boolean;
  collapsed: boolean;
  tabbable: boolean;
  slots: TileSlots;
  on_click(event: MouseEvent, card: Task): void;
  on_double_click(card: Task): void;
  on_key(event: KeyboardEvent, card: Task): void;
  on_focus(card: Task): void;
  on_drag_start(event: DragEvent, card: Task): void;
  on_drag_end(): void;
}

const WORKING_WORDS = new Set(["working", "rebasing", "committing", "merging"]);

function tile_classes(p: CardTileProps, word: string | undefined): string {
  const { card, live } = p;
  const classes = ["card"];
  const add = (name: string, on: unknown) => on && classes.push(name);
  add("selected", p.selected);
  add("rest", p.rest);
  add("dim", p.dim);
  add("live", live?.session);
  add("stale", card.column === "approved" && live?.conflicts);
  add("done", card.column === "done");
  add("archived", card.archivedAt);
  add("attention", p.needs);
  add("working", p.running || (word !== undefined && WORKING_WORDS.has(word)));
  add("unread", is_unread(card));
  add("running", p.running);
  add("dragging", p.dragging);
  add("collapsed-card", p.collapsed);
  return classes.join(" ");
}

function is_unread(card: Task): boolean {
  return card.column === "review" && card.reachedReviewBy === "agent" && card.reviewSeen !== true;
}

function StateLine({ card, live, untrusted }: { card: Task; live: LiveTaskState; untrusted: boolean }) {
  const word = card_state_word(card, live, untrusted);
  const detail = state_detail(card, live, word);
  const since = live.since;
  const clock = useTicking<HTMLSpanElement>((now) =>
    live.session && since !== undefined
      ? { text: clock_text(now - since), until: now + clock_holds_for(now - since) }
      : { text: "", until: Number.POSITIVE_INFINITY },
  );
  return (
    <>
      <div className={`card-state ${word}`}>
        <span className={`state-dot${state_pulses(word) ? " pulse" : ""}`} />
        <span className="state-word">{word}</span>
        <span className="state-clock" ref={clock.ref}>
          {clock.now.text}
        </span>
      </div>
      {detail && (
        <div className="state-detail" title={detail.title}>
          {detail.text}
        </div>
      )}
    </>
  );
}

function WhoLine({ card, custom_column }: { card: Task; custom_column: boolean }) {
  const show = useMemo(() => who_line(card, custom_column), [card, custom_column]);
  const who = useTicking<HTMLDivElement>(show);
  return (
    <div className={`card-who${who.now.mark ? ` ${who.now.mark}` : ""}`} ref={who.ref}>
      {who.now.text}
    </div>
  );
}

function Chips({ chips }: { chips: readonly RunChip[] }) {
  if (chips.length === 0) return null;
  return (
    <>
      <div className="action-chips">
        {chips.map((chip) => (
          <span
            key={chip.name}
            className={`action-chip ${chip.state}`}
            onMouseEnter={(event) => (event.currentTarget.title = chip.title(Date.now()))}
          >
            <span className="pill-dot" />
            {chip.name}
            {chip.state === "running" ? "…" : ""}
          </span>
        ))}
      </div>
      {chips
        .filter((chip) => chip.why)
        .map((chip) => (
          <p className="merge-why" key={chip.name}>
            {chip.why}
          </p>
        ))}
    </>
  );
}

function Figures({ card }: { card: Task }) {
  const stats = card.stats;
  const usage = card.usage;
  const comments = card.comments ?? 0;
  if (!stats && !usage && comments === 0) return null;
  const open_comments = (card.draft ?? []).some((comment) => !comment.resolved && comment.status === "open");
  return (
    <div className="card-figures">
      {stats && <span className="stat-add">+{stats.added}</span>}
      {stats && <span className="stat-del">−{stats.removed}</span>}
      {usage && (
        <span className="tokens" title={usage_breakdown(usage)}>
          {compact_count(new_tokens(usage))}
        </span>
      )}
      {comments > 0 && (
        <span className={`card-comments${open_comments ? " open" : ""}`}>
          <MessageSquare className="mark" aria-hidden />
          {comments}
        </span>
      )}
    </div>
  );
}

/** The head of a tile (its Ready number, title and merge toggle) and the waits or "queued" badge under it. */
function head_lines(card: Task, mark: QueueMark | undefined, queued: boolean, slots: TileSlots) {
  const waits = mark && "waits" in mark ? mark.waits : undefined;
  const number = mark && "number" in mark ? mark.number : undefined;
  return (
    <>
      <div className="card-head">
        {number !== undefined && <span className="card-num">{number}</span>}
        <span className="card-title">{card.title}</span>
        {slots.merge_toggle?.(card)}
      </div>
      {waits ? (
        <span className="card-after" title={waits_badge(waits).title}>
          {waits_badge(waits).text}
        </span>
      ) : (
        queued && (
          <span className="card-queued" title="Ready is waiting for a free slot">
            queued
          </span>
        )
      )}
    </>
  );
}

/** A Ready tile's head, drawn again on its own when the column's numbers change. */
function ReadyHead({ card, slots }: { card: Task; slots: TileSlots }) {
  const { marks, slots_free } = useReadyMarks();
  const mark = marks.get(card.id);
  // A numbered Ready card while no slot is free.
  const queued = mark !== undefined && "number" in mark && !slots_free;
  return head_lines(card, mark, queued, slots);
}

/** One card on the board, its lines top to bottom, each only while it has something to say. */
export const CardTile = memo(function CardTile(p: CardTileProps) {
  const { card, live } = p;
  const stateful = has_state_line(card, live);
  const word = stateful ? card_state_word(card, live!, p.untrusted) : undefined;
  const chips = useMemo(() => run_chips(card, p.actions, p.action), [card, p.actions, p.action]);
  const tile = useRef<HTMLElement>(null);
  useTileSize(tile, tile_key(card.id, p.collapsed));
  const events = {
    ref: tile,
    tabIndex: p.tabbable ? 0 : -1,
    "data-card": card.id,
    draggable: !p.running,
    onClick: (event: MouseEvent) => p.on_click(event, card),
    // A Shift-click hands the card over; the focus stays where it was (a wait picker, say).
    onMouseDown: (event: MouseEvent) => event.shiftKey && event.preventDefault(),
    onDoubleClick: () => p.on_double_click(card),
    onKeyDown: (event: KeyboardEvent) => p.on_key(event, card),
    onFocus: (event: FocusEvent) => event.target === event.currentTarget && p.on_focus(card),
    onDragStart: (event: DragEvent) => p.on_drag_start(event, card),
    onDragEnd: p.on_drag_end,
  };
  if (p.collapsed) return <article className={tile_classes(p, word)} title={card.title} {...events} />;
  const setup = live?.settingUp;
  const recovery = p.slots.recovery?.(card);
  const setup_failed = live?.setupFailed;
  return (
    <article className={tile_classes(p, word)} {...events}>
      {card.column === "ready" ? <ReadyHead card={card} slots={p.slots} /> : head_lines(card, undefined, false, p.slots)}
      {p.slots.merge_flags?.(card)}
      {p.slots.cleanup_flag?.(card)}
      {card.doneRefused && <div className="card-refused">{card.doneRefused}</div>}
      {(card.ticket || p.several_repos) && (
        <div className="card-badges">
          {card.ticket && <span className="card-ticket">{card.ticket}</span>}
          {p.several_repos &&
            card.repos.map((repo) => (
              <span className="card-repo" key={repo}>
                {repo}
              </span>
            ))}
        </div>
      )}
      <Chips chips={chips} />
      {stateful && <StateLine card={card} live={live!} untrusted={p.untrusted} />}
      {(is_unread(card) || card.archivedAt) && (
        <div className="card-marks">
          {is_unread(card) && <span className="card-mark unread-mark">unread</span>}
          {card.archivedAt && <span className="card-mark archived-mark">archived</span>}
        </div>
      )}
      {setup && (
        <div className="card-setup">
          <span className="state-dot pulse" />
          {setup}
        </div>
      )}
      {setup_failed && <div className="card-setup failed">{`${setup_failed}, so nothing was started.`}</div>}
      {p.slots.stale_notes?.(card)}
      {recovery && (
        <div className="recovery-row" onClick={(event) => event.stopPropagation()} onDoubleClick={(event) => event.stopPropagation()}>
          {recovery}
        </div>
      )}
      <Figures card={card} />
      {p.press_again && <div className="card-press-again">Press again to start an agent.</div>}
      <WhoLine card={card} custom_column={p.custom_column} />
    </article>
  );
});
