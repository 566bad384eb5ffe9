/** Cards a Shift-click on the board hands a composing field. */

/** What the board hands a field that takes card references. */
export interface CardReference {
  /** The card handed over, until the field has taken it. */
  card: string | undefined;
  /** The field took the card. */
  onTaken(): void;
  /** The field gained or lost the focus. */
  onFocus(focused: boolean): void;
}

/** A card reference added to the text after a blank. */
export function with_reference(text: string, card: string): string {
  return text === "" ? card : `${text} ${card}`;
}
