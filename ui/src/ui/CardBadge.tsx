export interface CardBadgeProps {
  /** What the badge reads: a card's title or id. */
  text: string;
  title?: string;
  disabled?: boolean;
  open: () => void;
}

/** A card named by a small button, its text cut with an ellipsis; pressing it opens the card. */
export function CardBadge({ text, title, disabled, open }: CardBadgeProps) {
  return (
    <button type="button" className="card-badge" title={title ?? text} disabled={disabled} onClick={open}>
      {text}
    </button>
  );
}
