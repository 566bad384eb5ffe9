/**
 * What the board view keeps of its own beside the board controller: the repo filter and the
 * search of the open project (and of every project left during this run), the new-task sheet,
 * the card handed to the wait picker by a Shift-click, and the search field to focus.
 */

import { new_id } from "../../../store/ids";
import { Controller } from "../../../ui/controller";
import type { BoardState } from "../core/board-state";
import { NO_FILTER, swap_filters, toggle_hidden, type BoardFilter, type FilterMemory } from "./filter";

export interface BoardViewSnapshot {
  filter: BoardFilter;
  /** The id the card of the open new-task sheet will get; none while the sheet is closed. */
  sheet: string | undefined;
  /** A card Shift-clicked on the board while a wait picker had the focus, until the picker takes it. */
  referenced: string | undefined;
  /** A wait picker has the focus. */
  picker_focused: boolean;
}

export class BoardView extends Controller<BoardViewSnapshot> {
  private memory: FilterMemory = new Map();
  private project: string | undefined;
  private search_field: HTMLInputElement | null = null;

  constructor(readonly board: BoardState) {
    super({ filter: NO_FILTER, sheet: undefined, referenced: undefined, picker_focused: false });
  }

  /** Follows the board's open project: at each switch the filters are swapped. Answers how to stop. */
  follow(): () => void {
    const follow = () => {
      const arriving = this.board.snapshot().project?.id;
      if (arriving === undefined || arriving === this.project) return;
      const { memory, filter } = swap_filters(this.memory, this.project, arriving, this.snapshot().filter);
      this.memory = memory;
      this.project = arriving;
      this.update((state) => ({ ...state, filter }));
    };
    follow();
    return this.board.subscribe(follow);
  }

  set_query(query: string): void {
    this.update((state) => ({ ...state, filter: { ...state.filter, query } }));
  }

  toggle_repo(repo: string): void {
    this.update((state) => ({ ...state, filter: { ...state.filter, hidden: toggle_hidden(state.filter.hidden, repo) } }));
  }

  /** Opens the new-task sheet with a new card id; an open sheet keeps its id. */
  open_sheet(): void {
    this.update((state) => (state.sheet ? state : { ...state, sheet: new_id() }));
  }

  close_sheet(): void {
    this.update((state) => ({ ...state, sheet: undefined }));
  }

  set_search_field(field: HTMLInputElement | null): void {
    this.search_field = field;
  }

  /** Selects the search field's text, which focuses it. */
  focus_search(): void {
    this.search_field?.select();
  }

  /** Where a Shift-click goes while no wait picker has the focus (the card pane's focused composer, else the assistant's prompt). */
  other_reference: ((card_id: string) => void) | undefined;

  /** A Shift-click: the card goes to a focused wait picker, else to `other_reference`. */
  reference(card_id: string): void {
    if (this.snapshot().picker_focused) this.update((state) => ({ ...state, referenced: card_id }));
    else this.other_reference?.(card_id);
  }

  reference_taken(): void {
    this.update((state) => ({ ...state, referenced: undefined }));
  }

  set_picker_focus(focused: boolean): void {
    this.update((state) => ({ ...state, picker_focused: focused, referenced: focused ? state.referenced : undefined }));
  }
}
